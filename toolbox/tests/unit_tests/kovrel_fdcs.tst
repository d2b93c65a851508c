// <-- CLI SHELL MODE -->
// <-- NO CHECK REF -->
//
// kovrel_fdcs, Priest's doubly compensated summation: the kernel's edge
// cases through the host.
// Each row: input, expected sum, expected compensation. NaN must meet NaN;
// zeros must have the expected sign, compared through 1/x.

ieee(2);
function check(x, s, e)
    [got_s, got_e] = kovrel_fdcs(x);
    assert_checkequal([got_s, got_e, 1 ./ [got_s, got_e]], [s, e, 1 ./ [s, e]]);
endfunction

check([], 0, 0);
check(-0, 0, 0);
check([-0, -0], 0, 0);
check([1, 2, 3], 6, 0);
check(0.1 * ones(1, 10), 1, 2^-54);
check([2^-60, 1, 2^-60], 1, 2^-59);
check([1, 2^-60, -1], 2^-60, 0);
check([1, 2^100, 1, -2^100], 2, 0);
check([1, 1e-16, -1], 1e-16, 0);
check([2^1023, 2^1023], %nan, %nan);
check(%inf, %nan, %nan);
check([%inf, 1], %nan, %nan);
check([1, %nan], %nan, %nan);
