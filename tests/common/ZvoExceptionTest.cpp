/*
 * Pins the exact what() text of ZvoException in two forms. Given a file, line and function, it
 * yields three labelled lines; given a message alone, it yields that text unchanged. Typed tests
 * then pass each subclass through catch clauses for the base, std::exception and a sibling, and
 * through a rethrow and a copy.
 */
#include "common/ZvoException.h"

#include <gtest/gtest.h>

using namespace MURMO::COMMON;

TEST(ZvoException, LocationFormHasThreeLabelledLines) {
    const ZvoException e("Wrong frame processor handle", "murmo_streamframeprocessors", 83, "getProcessor");
    EXPECT_STREQ(e.what(),
                 "ZVO exception was thrown in file murmo_streamframeprocessors:83\n"
                 "Function: getProcessor\n"
                 "Message: Wrong frame processor handle");
}

TEST(ZvoException, LocationFormWithEmptyPartsKeepsLabelsAndSign) {
    // Empty file and function names keep their labels, and the line is printed signed, so -7
    // appears as -7.
    EXPECT_STREQ(ZvoException("m", "", -7, "").what(),
                 "ZVO exception was thrown in file :-7\nFunction: \nMessage: m");
}

TEST(ZvoException, MessageFormsKeepTextUnchanged) {
    EXPECT_STREQ(ZvoException("CaskBlobLoader::readHeader: Invalid blob size").what(),
                 "CaskBlobLoader::readHeader: Invalid blob size");
    EXPECT_STREQ(ZvoRuntimeErrorException("").what(), "");
}

template <typename T>
class ZvoSubclass : public ::testing::Test {};
using Subclasses = ::testing::Types<ZvoFileReadFailureException, ZvoFrameProcessingException,
                                    ZvoInvalidConfigurationException, ZvoInvalidParameterException,
                                    ZvoModelLoadingException, ZvoRuntimeErrorException>;
TYPED_TEST_SUITE(ZvoSubclass, Subclasses);

TYPED_TEST(ZvoSubclass, CaughtByBaseAndStandardHandlersNotBySiblings) {
    try {
        throw TypeParam("text");
    } catch (const ZvoException& e) {
        EXPECT_STREQ(e.what(), "text");
    }
    try {
        throw TypeParam("text");
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "text");
    }
    // The inner handler catches only ZvoFrameProcessingException; any other subclass escapes to
    // the outer base handler, and the lambda returns false.
    const bool caughtBySibling = [] {
        try {
            try {
                throw TypeParam("text");
            } catch (const ZvoFrameProcessingException&) {
                return true;
            }
        } catch (const ZvoException&) {
        }
        return false;
    }();
    // Only one type in the list, ZvoFrameProcessingException itself, may be caught by the sibling
    // clause.
    EXPECT_EQ(caughtBySibling, (std::is_same_v<TypeParam, ZvoFrameProcessingException>));
}

TYPED_TEST(ZvoSubclass, CopyKeepsText) {
    try {
        try {
            throw TypeParam("kept");
        } catch (const TypeParam&) {
            throw;
        }
    } catch (const TypeParam& e) {
        const TypeParam copy = e;
        EXPECT_STREQ(copy.what(), "kept");
    }
}
