#!/usr/bin/python3
"""Reference convolutions for the convolver tests.

usage: convolution_reference.py OUT CHANNELS INPUT_LENGTH SEED LENGTH [LENGTH...]

For each LENGTH, draws per channel a decaying noise response of LENGTH samples and a noise
input of INPUT_LENGTH samples (both float32: the values the test feeds the convolver) and
convolves them with scipy.signal.fftconvolve in float64. Writes to OUT, native byte order,
one record per LENGTH:
  int64 LENGTH, CHANNELS, INPUT_LENGTH
  float32 response[CHANNELS][LENGTH]
  float32 input[CHANNELS][INPUT_LENGTH]
  float64 output[CHANNELS][LENGTH + INPUT_LENGTH - 1]
"""
import sys

import numpy as np
from scipy.signal import fftconvolve


def main():
    out = sys.argv[1]
    channels, input_length, seed = map(int, sys.argv[2:5])
    lengths = [int(a) for a in sys.argv[5:]]
    rng = np.random.default_rng(seed)
    with open(out, "wb") as f:
        for length in lengths:
            envelope = np.exp(-3.0 * np.arange(length) / max(length, 1))
            responses = [(rng.standard_normal(length) * envelope).astype(np.float32) for _ in range(channels)]
            inputs = [rng.uniform(-1.0, 1.0, input_length).astype(np.float32) for _ in range(channels)]
            np.array([length, channels, input_length], dtype=np.int64).tofile(f)
            for h in responses:
                h.tofile(f)
            for x in inputs:
                x.tofile(f)
            for h, x in zip(responses, inputs):
                fftconvolve(x.astype(np.float64), h.astype(np.float64)).tofile(f)


if __name__ == "__main__":
    main()
