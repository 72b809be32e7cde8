// Complex arithmetic in a fixed order of IEEE operations, so results are reproducible to the bit.
#include "builtins/complex.h"

#include <cmath>

namespace zuzizi {

Complex complexMake(double re, double im) noexcept
{
    return Complex{re, im};
}

Complex complexCopy(Complex a) noexcept
{
    return a;
}

Complex complexAdd(Complex a, Complex b) noexcept
{
    return Complex{a.re + b.re, a.im + b.im};
}

Complex complexSub(Complex a, Complex b) noexcept
{
    return Complex{a.re - b.re, a.im - b.im};
}

Complex complexScale(double x, Complex a) noexcept
{
    return Complex{x * a.re, x * a.im};
}

Complex complexMul(Complex a, Complex b) noexcept
{
    double e = a.re * b.re;
    double f = a.im * b.im;
    // The cross term is recovered from one product of sums; e is subtracted before f.
    double cross = (a.re + a.im) * (b.re + b.im);
    cross = cross - e;
    cross = cross - f;
    return Complex{e - f, cross};
}

Complex complexDiv(Complex a, Complex b) noexcept
{
    if (std::fabs(b.im) <= std::fabs(b.re)) {
        double r = b.im / b.re;
        double t = 1.0 / (b.re + r * b.im);
        return Complex{(a.re + r * a.im) * t, (a.im - r * a.re) * t};
    }
    double r = b.re / b.im;
    double t = 1.0 / (b.im + r * b.re);
    return Complex{(a.re * r + a.im) * t, (a.im * r - a.re) * t};
}

}  // namespace zuzizi
