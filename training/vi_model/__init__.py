"""Voice-isolation model: a Mini GRU network trained inside a copy of the classic pipeline."""
