"""The speech detector of the voice-isolation container: a layer-norm GRU on the cleaner's residual."""
