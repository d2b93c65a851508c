// <-- CLI SHELL MODE -->
// <-- NO CHECK REF -->
//
// kovrel_exactsum, the exact sum rounded once and the rounded remainder:
// the kernel's edge cases through the host, and the same bits in any order.
// Each row: input, expected sum, expected remainder. NaN must meet NaN;
// zeros must have the expected sign, compared through 1/x.

ieee(2);
function check(x, s, e)
    [got_s, got_e] = kovrel_exactsum(x);
    assert_checkequal([got_s, got_e, 1 ./ [got_s, got_e]], [s, e, 1 ./ [s, e]]);
endfunction

// Zeros are +0, whatever the signs that cancel.
check([], 0, 0);
check(-0, 0, 0);
check([-0, -0], 0, 0);
check([1, -1], 0, 0);
check([-2^-1074, 2^-1074], 0, 0);
// Exact cases, and sums the others lose.
check([1, 2, 3], 6, 0);
check(0.1 * ones(1, 10), 1, 2^-54);
check([2^-60, 1, 2^-60], 1, 2^-59);
check([1, 2^-60, -1], 2^-60, 0);
check([1, 2^100, 1, -2^100], 2, 0);
check([1, 1e-16, -1], 1e-16, 0);
check([2^100, 1, -2^100, 2^-100], 1, 2^-100);
// Rounding once, ties to even, and the remainder.
check([1, 2^-53], 1, 2^-53);
check([1 + 2^-52, 2^-53], 1 + 2^-51, -2^-53);
check([1, 2^-53, 2^-80], 1 + 2^-52, -2^-53 + 2^-80);
// Subnormals count exactly.
check([2^-1074, 2^-1074], 2^-1073, 0);
check([2^-1022, -2^-1074], 2^-1022 - 2^-1074, 0);
// No overflow before the end; overflow of the exact sum itself.
check([2^1023, 2^1023, -2^1023], 2^1023, 0);
check([2^1023, 2^1023], %inf, %nan);
check(-[2^1023, 2^1023], -%inf, %nan);
// Infinities and NaNs.
check(%inf, %inf, %nan);
check([%inf, 1], %inf, %nan);
check([1, -%inf], -%inf, %nan);
check([%inf, -%inf], %nan, %nan);
check([1, %nan], %nan, %nan);
check([%inf, %nan], %nan, %nan);

// Any order of the same elements gives the same bits: values spread over
// the whole exponent range, both signs, cancelling, in shuffles and shapes.
rand("seed", 7);
grand("setsd", 7);
x = (rand(1, 3000) - 0.5) .* 10 .^ round(600 * rand(1, 3000) - 300);
x = [x, -x(1:1000), 2^-1074, -2^1000];
[s, e] = kovrel_exactsum(x);
for k = 1:5
    shuffled = grand(1, "prm", x');
    [s2, e2] = kovrel_exactsum(matrix(shuffled, [2, 3, 667]));
    assert_checkequal([s2, e2], [s, e]);
end
