#pragma once
// FFT transform records shared by every element of a host. Orders are prepared on the control
// side; the audio side asks for prepared records and the shared work buffer without waiting.

namespace Util {
class FFTSpec;
}

namespace DSP {

class ProcessingFFTPool {
public:
    virtual ~ProcessingFFTPool() = default;
    // Makes sure the record for 2^order points exists; orders above 31 are ignored.
    virtual void PrepareFFTOrder(unsigned order) = 0;
    // The record of the order, made on first use; null for an order above 31.
    virtual Util::FFTSpec* GetFFTSpec(unsigned order) = 0;
    // One work buffer large enough for every record made so far; null while none exists.
    virtual void* GetFFTWorkBuffer() = 0;
};

} // namespace DSP
