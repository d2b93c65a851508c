// <-- CLI SHELL MODE -->
// <-- NO CHECK REF -->
//
// kovrel_exactdot, the exact dot product rounded once and the rounded
// remainder: the kernel's edge cases through the host; on cancelling data
// the same bits as the exact sum of the products split exactly in double
// (Dekker); the same bits in any order and any shape; the errors.

ieee(2);
function check(x, y, s, e)
    [got_s, got_e] = kovrel_exactdot(x, y);
    assert_checkequal([got_s, got_e, 1 ./ [got_s, got_e]], [s, e, 1 ./ [s, e]]);
endfunction

// Dekker's product: p + q == a .* b exactly, for factors and products well
// inside the range of doubles.
function [p, q] = two_product(a, b)
    p = a .* b;
    c = 134217729 * a;
    ah = c - (c - a);
    al = a - ah;
    c = 134217729 * b;
    bh = c - (c - b);
    bl = b - bh;
    q = ((ah .* bh - p) + ah .* bl + al .* bh) + al .* bl;
endfunction

// Each row: x, y, expected sum, expected remainder. Zeros are +0.
check([], [], 0, 0);
check(zeros(0, 3), zeros(0, 3), 0, 0);
check(-0, 1, 0, 0);
check([1, -1], [1, 1], 0, 0);
check([1, 2, 3], [4, 5, 6], 32, 0);
[p, q] = two_product(0.1, 0.1);
assert_checktrue(q <> 0);
check(0.1, 0.1, p, q);
check([0.1, -p], [0.1, 1], q, 0);
// Products beyond the range of doubles count exactly, both ways.
check([2^600, 2^600, 1], [2^600, -2^600, 1], 1, 0);
check([2^1000, -2^1000, 3], [2^100, 2^100, 1], 3, 0);
check([2^1000, 1], [2^100, 1], %inf, %nan);
check([2^1023, 2^1023], [1, 1], %inf, %nan);
// 2^-1075 alone is a tie between 0 and the smallest subnormal (to even: 0);
// the product 2^-1200 beyond it decides.
check(2^-538, 2^-537, 0, 0);
s = kovrel_exactdot([2^-538, 2^-600], [2^-537, 2^-600]);
assert_checkequal(s, 2^-1074);
// Specials by the IEEE rules of the products, then of the sum.
check([0, 1], [%inf, 1], %nan, %nan);
check([%inf, 1], [2, 1], %inf, %nan);
check([%inf, 1], [-2, 1], -%inf, %nan);
check([%inf, %inf], [1, -1], %nan, %nan);
check([%nan, 1], [1, 1], %nan, %nan);

// Cancelling dot products: pairs whose products nearly cancel, over 200
// binades, so that the plain sum of the rounded products is wrong; the
// result is the exact sum of the split products, in any order and shape.
rand("seed", 22);
grand("setsd", 22);
n = 3000;
x1 = (rand(1, n) - 0.5) .* 2 .^ round(200 * rand(1, n) - 100);
y1 = (rand(1, n) - 0.5) .* 2 .^ round(200 * rand(1, n) - 100);
x = [x1, x1, 1, 1];
y = [y1, -y1 .* (1 + 2^-40 * round(8 * rand(1, n) - 4)), 2^-30, 2^-80];
[p, q] = two_product(x, y);
[s_ref, e_ref] = kovrel_exactsum([p, q]);
[s, e] = kovrel_exactdot(x, y);
assert_checkequal([s, e], [s_ref, e_ref]);
assert_checktrue(sum(x .* y) <> s);
for k = 1:3
    order = grand(1, "prm", 1:size(x, "*"));
    [s2, e2] = kovrel_exactdot(matrix(x(order), [2, 1, 3001]), matrix(y(order), [2, 1, 3001]));
    assert_checkequal([s2, e2], [s, e]);
end
// One output, the bare call, and x and y the same array.
assert_checkequal(kovrel_exactdot(x, y), s);
clear ans;
kovrel_exactdot(x, y);
assert_checkequal(ans, s);
[p, q] = two_product(x, x);
[s_ref, e_ref] = kovrel_exactsum([p, q]);
[s, e] = kovrel_exactdot(x, x);
assert_checkequal([s, e], [s_ref, e_ref]);

// Errors, each naming its argument, the host still working after each.
function check_host_works()
    assert_checkequal(kovrel_exactdot([1, 2], [3, 4]), 11);
endfunction
wrong_type = "kovrel_exactdot: Wrong type for input argument #%d. Matrix expected.";
wrong_content = "kovrel_exactdot: Wrong content for input argument #%d. Real matrix expected.";
not_doubles = list("abc", %t, int8(1), sparse([1, 0]), %s, list(1), {1});
for a = not_doubles
    assert_checkerror("kovrel_exactdot(a, 1)", msprintf(wrong_type, 1), 999);
    assert_checkerror("kovrel_exactdot(1, a)", msprintf(wrong_type, 2), 999);
    check_host_works();
end
for a = list(%i, [1, %i])
    assert_checkerror("kovrel_exactdot(a, [1, 2])", msprintf(wrong_content, 1), 999);
    assert_checkerror("kovrel_exactdot([1, 2], a)", msprintf(wrong_content, 2), 999);
    check_host_works();
end
// The first argument first; sizes after both types.
assert_checkerror("kovrel_exactdot(""abc"", %i)", msprintf(wrong_type, 1), 999);
assert_checkerror("kovrel_exactdot([1, 2, 3], %i)", msprintf(wrong_content, 2), 999);
// Sizes: the same shape, not only the same number of elements.
wrong_size = "kovrel_exactdot: Wrong size for input argument #2: Same size as input argument #1 expected.";
sizes = list([1, 2], [1; 2], ones(2, 3), ones(3, 2), ones(2, 2, 2), ones(2, 4), [], 1, ..
    1, ones(1, 1, 2));
for k = 1:2:size(sizes)
    assert_checkerror("kovrel_exactdot(sizes(k), sizes(k + 1))", wrong_size, 999);
    check_host_works();
end
// Counts and named arguments: the host's wording.
inputs = "kovrel_exactdot: Wrong number of input argument(s): 2 expected.";
for call = ["kovrel_exactdot()", "kovrel_exactdot(1)", "kovrel_exactdot(1, 2, 3)", "[a, b, c] = kovrel_exactdot(1)"]
    assert_checkerror(call, inputs, 77);
end
assert_checkerror("[a, b, c] = kovrel_exactdot(1, 2)", ..
    "kovrel_exactdot: Wrong number of output argument(s): 1 to 2 expected.", 78);
assert_checkerror("kovrel_exactdot(1, y = 2)", ..
    ["kovrel_exactdot: Unrecognized optional arguments y."; "Optional argument list is empty."], 999);
check_host_works();

// In place: a call on large inputs does not raise the process's peak memory
// by anything like their 160 MB.
function kb = peak_memory_kb()
    status = mgetl("/proc/self/status");
    kb = strtod(strsubst(strsubst(status(grep(status, "VmHWM:")), "VmHWM:", ""), "kB", ""));
endfunction
if isfile("/proc/self/status") then
    big = rand(1e7, 1);
    big2 = rand(1e7, 1);
    before = peak_memory_kb();
    [s, e] = kovrel_exactdot(big, big2);
    assert_checktrue(peak_memory_kb() - before < 8192);
end
