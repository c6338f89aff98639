/*
 * Builds an engine noise-cancellation session for int16 or float samples. create checks rates and
 * duration through the adapter and requires an nc model. It then configures a ringtone-exclusive
 * session when a ringtone model is given, or a plain session otherwise, and enables it. The
 * destructor disables and destroys a session that has a stream, logging instead of throwing.
 */
#include "sdk/Nc.h"

#include "common/Logger.h"
#include "sdk/ZvoAdapter.h"
#include "sdk/ZvoForNc.h"

#include <stdexcept>

namespace Murmo::AudioSdk {

namespace {

constexpr float kRingtoneThreshold = 0.97f;

}  // namespace

template <typename T>
std::shared_ptr<Nc<T>> Nc<T>::create(const NcSettings& settings) {
    // Allocated before the checks; any later throw frees it through the shared_ptr, running the
    // destructor below.
    std::shared_ptr<Nc> nc(new Nc());
    const std::shared_ptr<IZvoAdapter> adapter = getZvoAdapter();
    if (!adapter->isSamplingRateSupported(settings.inputSampleRate) ||
        !adapter->isSamplingRateSupported(settings.outputSampleRate) ||
        !adapter->isFrameDurationSupported(settings.inputFrameDuration)) {
        throw std::invalid_argument("Nc::create: Unsupported sampling rates or frame duration!");
    }
    if (!settings.ncModel) {
        throw std::invalid_argument("Nc::create: Model info is empty!");
    }
    nc->session = std::make_shared<NcSession<T>>(std::make_shared<ZvoForNc<T>>(adapter->getSdk()));
    const ModelSource& ncModel = *settings.ncModel;
    // Both the path and the blob of each model go into the configuration, whichever of them the
    // caller set.
    if (settings.ringtoneModel) {
        const ModelSource& ringtone = *settings.ringtoneModel;
        auto configuration = std::make_shared<MURMO::Audio::RTExclusiveNC::Configuration>();
        configuration->outputSampleRate = settings.outputSampleRate;
        // The same fixed threshold for every ringtone-exclusive session.
        configuration->ringtoneThreshold = kRingtoneThreshold;
        configuration->ringtoneModelPath = ringtone.path;
        configuration->ncModelPath = ncModel.path;
        configuration->ringtoneModelBlob = ringtone.blob;
        configuration->ringtoneModelBlobSize = ringtone.blobSize;
        configuration->ncModelBlob = ncModel.blob;
        configuration->ncModelBlobSize = ncModel.blobSize;
        // If initialisation throws, nc is released here and its destructor tears down only what
        // has a stream.
        nc->session->initRtSession(settings.inputSampleRate, settings.inputFrameDuration, configuration,
                                   settings.withStats);
    } else {
        auto configuration = std::make_shared<MURMO::Audio::NoiseCancellation::Configuration>();
        configuration->outputSampleRate = settings.outputSampleRate;
        configuration->modelPath = ncModel.path;
        configuration->modelBlob = ncModel.blob;
        configuration->modelBlobSize = ncModel.blobSize;
        nc->session->initSession(settings.inputSampleRate, settings.inputFrameDuration, configuration,
                                 settings.withStats);
    }
    nc->session->enable();
    return nc;
}

template <typename T>
Nc<T>::~Nc() {
    // A session whose initialisation failed may have no stream, and then nothing is disabled or
    // destroyed.
    if (session && session->hasStream()) {
        try {
            session->disable();
            session->destroy();
        } catch (...) {
            getApiLogger()->log(kEngineLogLevel, "Nc::~Nc: Exception caught while destroying the session");
        }
    }
}

// Explicit instantiation lets the header declare the template while these definitions stay in this
// file, for the two sample types the api uses.
template class Nc<short>;
template class Nc<float>;

}  // namespace Murmo::AudioSdk
