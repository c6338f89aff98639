"""The classic pipeline's frame-processor configuration ("fpConfig") and the container manifest."""
from ..csd_model import features as csd_features
from . import pipeline


def rescale_range():
    return {"filterRangeStart": pipeline.RANGE_START, "filterRangeEnd": pipeline.RANGE_END,
            "coefficientNumber": pipeline.BINS, "en": pipeline.RESCALE_EN, "ampl": pipeline.RESCALE_AMPL,
            "rescale": True}


def normalization(weight_mu, weight_sd):
    return {"weight_MU": [float(v) for v in weight_mu], "weight_SD": [float(v) for v in weight_sd]}


def csd_config(weight_mu, weight_sd):
    """The speech detector: the cleaner's residual at its own working sizes, one frame of 90 bands."""
    return {
        "energyThresholdCut": {"cutRefEn": 0.0, "enable": False},
        "rescaleRange": rescale_range(),
        "normalizationParams": normalization(weight_mu, weight_sd),
        "workingSampleRate": pipeline.RATE,
        "workingFrameDuration": 1000 * pipeline.FRAME // pipeline.RATE,
        "step": pipeline.STEP,
        "compressRate": csd_features.COMPRESS_RATE,
        "lpsEps": pipeline.LPS_EPS,
        "frameCount": 1,
        "rmPower": csd_features.RM_POWER,
    }


def fp_config(weight_mu, weight_sd, csd_mu, csd_sd):
    """Every key the engine's configuration loader requires: the speech detector on, the VAD gate and
    the freeze off, since the cleaning network was trained without them."""
    return {
        "volumeUp": {"perc": 0.0, "apply": False},
        "skipFrame": {"threshold": 0.0, "skip": False},
        "backgroundSpeakerFix": {"cutStartDB": 10.0, "cutEndDB": 5.0, "runFrameCount": 40, "runMinLen": 2,
                                 "utteranceLen": 2, "varWindMode": True},
        "clipFix": {"apply": False, "point": 0.0},
        "trv": {"freezeLowEnThr": 0.0, "freezeHighEnThr": 0.0, "halfLifeInSec": -1.0},
        "csdEnabled": True,
        "csdConfig": csd_config(csd_mu, csd_sd),
        "vadEnabled": False,
        "energyThresholdCut": {"cutRefEn": 0.0, "enable": False},
        "rescaleRange": rescale_range(),
        "normalizationParams": normalization(weight_mu, weight_sd),
        "workingSampleRate": pipeline.RATE,
        "workingFrameDuration": 1000 * pipeline.FRAME // pipeline.RATE,
        "step": pipeline.STEP,
        "compressRate": pipeline.COMPRESS_RATE,
        "lpsEps": pipeline.LPS_EPS,
        "frameCount": pipeline.FRAME_COUNT,
        "smoothRmModify": False,
        "highFreqSmooth": False,
        "smoothCoef": 1.0,
        "enableRmThreshold": False,
        "rmThreshold": 0.5,
    }


def manifest():
    """The voice-isolation container's manifest; the packing tool fills in the file uids."""
    return {
        "frameProcessorConfig": {"name": "fpConfig", "processorType": "nc",
                                 "files": [{"name": "fpConfig", "fileName": "fpConfig.json"}]},
        "inferConfigs": [{"name": "inferConfigNc", "deviceToRun": "CPU", "engType": "NATIVE",
                          "files": [{"name": "nativeModelNc", "fileName": "trv.thw"}]},
                         {"name": "inferConfigCsd", "deviceToRun": "CPU", "engType": "NATIVE",
                          "files": [{"name": "nativeModelCsd", "fileName": "csd.thw"}]}],
    }
