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

// Along an orientation, as sum(x, orientation) takes it: each element of s
// and e is what the whole-array command gives for its slice. The reference
// brings dimension k first (permute), so that the slices are the columns,
// in the order of the result's elements; the result has sum()'s shape.
// With cancels, the fixture holds a slice that the host's plain sum gets
// wrong in every order of additions: {2^53, 1, 2^-60} (the 1 is a tie that
// each order breaks to even before or without the 2^-60 that decides it).
function check_along(A, k, cancels)
    d = size(A);
    order = [k, 1:k-1, k+1:size(d, "*")];
    B = matrix(permute(A, order), d(k), -1);
    ref = zeros(size(B, 2), 2);
    for j = 1:size(B, 2)
        [ref(j, 1), ref(j, 2)] = kovrel_exactsum(B(:, j));
    end
    [s, e] = kovrel_exactsum(A, k);
    assert_checkequal(size(s), size(sum(A, k)));
    assert_checkequal(size(e), size(s));
    got = [s(:), e(:)];
    assert_checkequal([got, 1 ./ got], [ref, 1 ./ ref]);
    if cancels then
        assert_checktrue(or(sum(A, k) <> s));
    end
endfunction

// One such slice along each dimension of a 3-d array, the rest zeros.
Z = zeros(3, 4, 5);
Z(:, 1, 1) = [2^53; 1; 2^-60];
Z(2, :, 3) = [2^-60, 2^53, 0, 1];
Z(3, 4, 2:4) = [1, 2^-60, 2^53];
for k = 1:3
    check_along(Z, k, %t);
end

// Values spread over 200 binades with both signs, so that the slices
// cancel; an infinity, a NaN, a pair of slices that overflow and one of
// negative zeros (each zero sum is +0).
function A = spread(d)
    A = matrix((rand(prod(d), 1) - 0.5) .* 2 .^ round(200 * rand(prod(d), 1) - 100), d);
endfunction
rand("seed", 22);
A = spread([3, 4, 5]);
A(1, 1, 1) = %inf;
A(2, 3, 4) = %nan;
A(1, 4, :) = 2^1023;
A(3, 1, :) = -0;
for k = 1:3
    check_along(A, k, %f);
end
// 2-d arrays: slices short and long, in one piece (down the columns) and
// strided (along the rows), few and many of them, more at once than one
// pass takes (the row of 10 and the 2000 slices).
for d = list([2000, 3], [3, 2000], [10, 700], [700, 10])
    A = spread(d);
    check_along(A, 1, %f);
    check_along(A, 2, %f);
end

// Short slices (up to 16 elements: the gateway sums them by two-sums and
// falls back to the kernel on an overflow): near ties, overflow of the sum
// at a tie and on the way, subnormals, zeros; random ones, long and short,
// in one piece and gathered, and near the largest double.
big = 2^1023 * (2 - 2^-52);
T = [1, 2^-53, 2^-110, 0; 1, 2^-53, -2^-110, 0; 1 + 2^-52, 2^-53, 0, 0; 1, 2^-53, 0, 0;
     1, -2^-54, -2^-107, 0; big, 2^970, 0, 0; big, 2^970, -2^-1074, 0; big, 2^970, 2^-1074, 0;
     -big, -2^970, 2^917, 0; big, big, -big, 0; 2^-1074, -2^-1073, 2^-1022, -2^-1022;
     -0, -0, -0, -0; 1, -1, 2^-60, -2^-60; 2^-1074, 2^-1074, 2^-1074, 0];
check_along(T, 2, %t);
check_along(T', 1, %t);
for d = list([16, 300], [300, 16], [5, 300], [300, 5], [2, 300])
    A = spread(d);
    check_along(A, 1, %f);
    check_along(A, 2, %f);
end
A = (rand(300, 6) - 0.5) * 2^1024;
check_along(A, 2, %f);
check_along(A', 1, %f);

// The names of the orientations: "r" is 1, "c" is 2, "m" the first
// dimension above 1 (the whole array when there is none), "*" the whole
// array, a complex number of zero imaginary part its real part.
A = spread([1, 4, 5]);
[s, e] = kovrel_exactsum(A, 2);
for o = list("m", complex(2, 0))
    [s2, e2] = kovrel_exactsum(A, o);
    assert_checkequal([s2, e2], [s, e]);
end
assert_checkequal(kovrel_exactsum(A, "r"), kovrel_exactsum(A, 1));
assert_checkequal(kovrel_exactsum(A, "c"), kovrel_exactsum(A, 2));
assert_checkequal(kovrel_exactsum(matrix(A, 1, 1, 20), "m"), kovrel_exactsum(matrix(A, 1, 1, 20), 3));
[s, e] = kovrel_exactsum(A);
assert_checkequal(list(kovrel_exactsum(A, "*")), list(s));
[s2, e2] = kovrel_exactsum(A, "*");
assert_checkequal([s2, e2], [s, e]);
[s2, e2] = kovrel_exactsum(7, "m");
assert_checkequal([s2, e2], [7, 0]);

// A dimension of length 1, or one beyond the array's: every element is a
// slice of its own, by the whole-array rules.
x = [-0, 1, %inf; -%inf, %nan, 2^-1074];
for k = list(3, 4, 1e300)
    [s, e] = kovrel_exactsum(x, k);
    ref = zeros(2, 3, 2);
    for i = 1:6
        [ref(i), ref(i + 6)] = kovrel_exactsum(x(i));
    end
    assert_checkequal([s, e, 1 ./ [s, e]], [ref(:, :, 1), ref(:, :, 2), 1 ./ [ref(:, :, 1), ref(:, :, 2)]]);
end
[s, e] = kovrel_exactsum(x(1, :), 1);
assert_checkequal([s; e; 1 ./ [s; e]], [ref(1, :, 1); ref(1, :, 2); 1 ./ [ref(1, :, 1); ref(1, :, 2)]]);

// Empty arrays: [] along a dimension, as sum() gives; (0, 0) for "*" and "m".
for x = list([], zeros(0, 3), zeros(2, 0, 3))
    for o = list(1, 2, 3, "r", "c")
        [s, e] = kovrel_exactsum(x, o);
        assert_checkequal(list(s, e), list([], []));
    end
    for o = ["*", "m"]
        [s, e] = kovrel_exactsum(x, o);
        assert_checkequal([s, e, 1 ./ [s, e]], [0, 0, %inf, %inf]);
    end
end
// eye() without a size, as sum() takes it.
for o = list(1, 2, 3, "r", "c", "m", "*")
    assert_checkequal(kovrel_exactsum(eye(), o), sum(eye(), o));
end

// Wrong orientations: the host's sum() messages and error number, worded
// for the orientations taken here; where sum() refuses the same value, its
// message is the same but for the name. A positive number that is not an
// integer gets the host's message for one (sum() would take its integer
// part).
in_the_set = "Wrong value for input argument #2: Must be in the set {""*"",""r"",""c"",""m""}.";
positive = "Wrong value for input argument #2: A positive scalar expected.";
wrong = list(..
    "q", in_the_set, %f, "R", in_the_set, %f, "", in_the_set, %f, "native", in_the_set, %f, ..
    ["r", "c"], "Wrong size for input argument #2: A scalar string expected.", %t, ..
    0, positive, %t, -1, positive, %t, 0.5, positive, %t, [], positive, %t, [1, 2], positive, %t, ..
    %nan, positive, %t, %inf, positive, %t, %i, positive, %t, 2 + %i, positive, %f, ..
    1.5, "Wrong value for input argument #2: A positive integer expected.", %f, ..
    %t, "Wrong type for input argument #2: A real matrix or a string expected.", %t, ..
    int8(1), "Wrong type for input argument #2: A real matrix or a string expected.", %t, ..
    sparse(1), "Wrong type for input argument #2: A real matrix or a string expected.", %t, ..
    list(1), "Wrong type for input argument #2: A real matrix or a string expected.", %t, ..
    1 + %s, "Wrong type for input argument #2: A real matrix or a string expected.", %t);
for k = 1:3:size(wrong)
    o = wrong(k);
    assert_checkerror("kovrel_exactsum([1, 2], o)", "kovrel_exactsum: " + wrong(k + 1), 999);
    if wrong(k + 2) then
        assert_checkerror("sum([1, 2], o)", "sum: " + wrong(k + 1), 999);
    end
end
// The array is checked first.
assert_checkerror("kovrel_exactsum(%i, ""q"")", "kovrel_exactsum: Wrong content for input argument #1. Real matrix expected.", 999);
