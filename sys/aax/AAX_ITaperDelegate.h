#pragma once
// How a parameter maps its real values to the normalised 0..1 the host automates, with the
// binary and linear tapers. Pure functions of their arguments; any thread.

#include <algorithm>
#include <cmath>
#include <memory>

class AAX_ITaperDelegateBase {
public:
    virtual ~AAX_ITaperDelegateBase() = default;
};

template <class T>
class AAX_ITaperDelegate : public AAX_ITaperDelegateBase {
public:
    virtual std::unique_ptr<AAX_ITaperDelegate<T>> Clone() const = 0;
    virtual T ConstrainRealValue(T value) const = 0;
    virtual T NormalizedToReal(double normalized) const = 0;
    virtual double RealToNormalized(T real) const = 0;
};

// false below one half, true from there on.
template <class T>
class AAX_CBinaryTaperDelegate : public AAX_ITaperDelegate<T> {
public:
    std::unique_ptr<AAX_ITaperDelegate<T>> Clone() const override {
        return std::make_unique<AAX_CBinaryTaperDelegate<T>>(*this);
    }
    T ConstrainRealValue(T value) const override { return value; }
    T NormalizedToReal(double normalized) const override { return T(normalized >= 0.5); }
    double RealToNormalized(T real) const override { return real ? 1.0 : 0.0; }
};

template <class T>
class AAX_CLinearTaperDelegate : public AAX_ITaperDelegate<T> {
public:
    AAX_CLinearTaperDelegate(T minimum, T maximum) : m_minimum(minimum), m_maximum(maximum) {}
    std::unique_ptr<AAX_ITaperDelegate<T>> Clone() const override {
        return std::make_unique<AAX_CLinearTaperDelegate<T>>(*this);
    }
    T ConstrainRealValue(T value) const override { return std::clamp(value, m_minimum, m_maximum); }
    T NormalizedToReal(double normalized) const override {
        const double real = std::clamp(normalized, 0.0, 1.0) * double(m_maximum - m_minimum) + double(m_minimum);
        if constexpr (std::is_integral_v<T>)
            return ConstrainRealValue(T(std::lround(real)));
        else
            return ConstrainRealValue(T(real));
    }
    double RealToNormalized(T real) const override {
        if (m_maximum == m_minimum)
            return 0.0;
        return std::clamp(double(ConstrainRealValue(real) - m_minimum) / double(m_maximum - m_minimum), 0.0, 1.0);
    }

private:
    T m_minimum;
    T m_maximum;
};
