#pragma once

#include <exception>
#include <string>

namespace MURMO::COMMON {

// Root of the engine's exception family. The text is the whole payload; by
// convention it starts with the failing operation ("Class::method: ...").
class ZvoException : public std::exception {
public:
    explicit ZvoException(const std::string& message) : message(message) {}

    // Location form, for broken internal rules: three lines naming file and
    // line, function and message.
    ZvoException(const std::string& message, const char* file, int line, const char* function);

    const char* what() const noexcept override { return message.c_str(); }

private:
    std::string message;
};

// A container, processing configuration or one of their parts cannot be read or parsed.
class ZvoFileReadFailureException : public ZvoException {
public:
    explicit ZvoFileReadFailureException(const std::string& message) : ZvoException(message) {}
};

// A network refuses an operation on its tensors.
class ZvoFrameProcessingException : public ZvoException {
public:
    explicit ZvoFrameProcessingException(const std::string& message) : ZvoException(message) {}
};

// A stream or processor configuration is not acceptable.
class ZvoInvalidConfigurationException : public ZvoException {
public:
    explicit ZvoInvalidConfigurationException(const std::string& message) : ZvoException(message) {}
};

// An argument is out of its domain.
class ZvoInvalidParameterException : public ZvoException {
public:
    explicit ZvoInvalidParameterException(const std::string& message) : ZvoException(message) {}
};

// A model or weight file cannot be turned into a network.
class ZvoModelLoadingException : public ZvoException {
public:
    explicit ZvoModelLoadingException(const std::string& message) : ZvoException(message) {}
};

// A failure while running: graph-runtime calls, resets, reshapes, inference, resampling.
class ZvoRuntimeErrorException : public ZvoException {
public:
    explicit ZvoRuntimeErrorException(const std::string& message) : ZvoException(message) {}
};

}  // namespace MURMO::COMMON
