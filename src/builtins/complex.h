// Complex numbers as pairs of doubles, with the few operations the continued fractions use.
#pragma once

namespace zuzizi {

struct Complex {
    double re;
    double im;
};

// Each operation takes and returns values, so a result may replace one of its operands. Every
// result is the one its stated order of IEEE operations gives, to the last bit.
[[nodiscard]] Complex complexMake(double re, double im) noexcept;
[[nodiscard]] Complex complexCopy(Complex a) noexcept;
[[nodiscard]] Complex complexAdd(Complex a, Complex b) noexcept;
[[nodiscard]] Complex complexSub(Complex a, Complex b) noexcept;

// (x * a.re, x * a.im).
[[nodiscard]] Complex complexScale(double x, Complex a) noexcept;

// Three real multiplications: e = a.re * b.re, f = a.im * b.im, and the result is
// (e - f, ((a.re + a.im) * (b.re + b.im) - e) - f).
[[nodiscard]] Complex complexMul(Complex a, Complex b) noexcept;

// a / b by Smith's method with a reciprocal. When |b.im| <= |b.re| (ties included) it scales by
// r = b.im / b.re, otherwise (and whenever that comparison fails on a not-a-number) by
// r = b.re / b.im. Division by (0, 0) gives not-a-number parts; nothing traps.
[[nodiscard]] Complex complexDiv(Complex a, Complex b) noexcept;

}  // namespace zuzizi
