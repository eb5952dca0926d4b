#pragma once
// Fitted values of the tweed lux's passive tone network (two volume pots, one tone pot, all
// 1 MOhm), from tools/amps/make_vorar_oze_tone_fit.py. A volume position gives a channel's
// intermediates (the coefficients of a polynomial in the tone position); a tone position then
// evaluates them. Pure functions: run in the model's setters, on any thread.

namespace OVN::DSP::VorarOzeToneFit {

constexpr int kVolumeDegree = 12;
constexpr int kToneDegree = 6;

// Coefficients of the tone polynomial, per fitted value, for tone <= 0.5 and above.
struct Intermediates {
    double lower[4][kToneDegree + 1];
    double upper[4][kToneDegree + 1];
};

// The pots' audio taper (tapered position, never quite 0).
double taper(double knob);

// Normal channel: values m0, v, 1/tau1, tau2. Bright channel: 1/m, 1/tau3, tau4.
Intermediates normalFromVolume(double taperedVolume);
Intermediates brightFromVolume(double taperedVolume);
// Evaluates the first count values at a tapered tone position.
void evaluate(const Intermediates& intermediates, int count, double taperedTone, double* values);

} // namespace OVN::DSP::VorarOzeToneFit
