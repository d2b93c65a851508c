// <-- CLI SHELL MODE -->
// <-- NO CHECK REF -->
//
// What the commands share: shapes and storage order, N-dimensional
// input, one and two outputs, the bare call, the errors for values that are
// not real arrays of doubles and for wrong counts, the host still working
// after each error, and the input read in place.

commands = ["kovrel_fdcs", "kovrel_fscs", "kovrel_fcompsum", "kovrel_exactsum"];

// The host answers after an error: the command and the host's own sum().
function check_host_works(c)
    execstr("s = " + c + "([1, 2^100, 1, -2^100, 3]);");
    assert_checkequal(s >= 3, %t);
    assert_checkequal(sum([1, 2, 3]), 6);
endfunction

// Shapes: results depend only on the elements in storage order. v is
// sensitive to the order of its elements.
v = [2^-60, 1, 2^-60, 0, 1, 2^100, 1, -2^100];
for c = commands
    execstr("[s, e] = " + c + "(v);");
    for shaped = list(v', matrix(v, 2, 4), matrix(v, 4, 2), matrix(v, [2, 2, 2]), matrix(v, [1, 2, 1, 4]))
        execstr("[s2, e2] = " + c + "(shaped);");
        assert_checkequal([s2, e2], [s, e]);
    end
    for empty = list([], zeros(3, 0), zeros(0, 2, 4))
        execstr("[s2, e2] = " + c + "(empty);");
        assert_checkequal([s2, e2, 1 ./ [s2, e2]], [0, 0, %inf, %inf]);
    end
end

// eye() without a size is a double of size -1 x -1 holding one element; it
// sums like the host's sum(eye()).
for c = commands
    execstr("[s, e] = " + c + "(eye());");
    assert_checkequal([s, e], [sum(eye()), 0]);
end

// One output, two outputs, and the bare call leaving the sum in ans.
x = [1, 2^100, 1, -2^100];
for c = commands
    execstr("[s, e] = " + c + "(x);");
    execstr("s1 = " + c + "(x);");
    assert_checkequal(s1, s);
    clear ans;
    execstr(c + "(x)");
    assert_checkequal(ans, s);
    assert_checkequal(size(s), [1, 1]);
    assert_checkequal(size(e), [1, 1]);
end
clear ans;
kovrel_fdcs(x);
assert_checkequal(ans, 2);

// Values that are not arrays of doubles: the type message. Complex arrays:
// the content message. Sparse comes before complex: a complex sparse
// matrix is of the wrong type. A library (corelib) is passed directly, as
// the host mishandles a library held in a list when it shuts down.
deff("y = square(x)", "y = x^2");
not_doubles = list("abc", ["a", "b"], %t, [%t, %f], int8(1), uint16([1, 2]), int32(-5), ..
    sparse([1, 0, 2]), sparse(%i), sparse(%t), %s, 1 + %s^2, $, 1:$, list(1, 2), ..
    tlist(["t", "a"], 1), mlist(["m", "a"], 1), struct("a", 1), {1, 2}, sin, square);
complexes = list(%i, [1, %i], complex(1, 0), matrix([1:7, %i], [2, 2, 2]));
for c = commands
    wrong_type = c + ": Wrong type for input argument #1. Matrix expected.";
    wrong_content = c + ": Wrong content for input argument #1. Real matrix expected.";
    for a = not_doubles
        assert_checkerror(c + "(a)", wrong_type, 999);
        check_host_works(c);
    end
    assert_checkerror(c + "(corelib)", wrong_type, 999);
    check_host_works(c);
    for a = complexes
        assert_checkerror(c + "(a)", wrong_content, 999);
        check_host_works(c);
    end
end

// Wrong counts, checked before the type: the host's own wording.
// kovrel_exactsum also takes an orientation.
for c = commands
    if c == "kovrel_exactsum" then
        inputs = c + ": Wrong number of input argument(s): 1 to 2 expected.";
        too_many = c + "(1, 2, 3)";
    else
        inputs = c + ": Wrong number of input argument(s): 1 expected.";
        too_many = c + "(1, 2)";
    end
    outputs = c + ": Wrong number of output argument(s): 1 to 2 expected.";
    calls = [c + "()"; too_many; c + "(""abc"", %i, 1)"; "[a, b, d] = " + c + "()"];
    for call = calls'
        assert_checkerror(call, inputs, 77);
        check_host_works(c);
    end
    calls = ["[a, b, d] = " + c + "(1)"; "[a, b, d, f] = " + c + "(""abc"")"];
    for call = calls'
        assert_checkerror(call, outputs, 78);
        check_host_works(c);
    end
end

// Named arguments: none is taken, and the host's message for an unknown one
// names them (sorted), before any other check.
empty_list = "Optional argument list is empty.";
for c = commands
    named = list(..
        c + "(x = 1)", "x", ..
        c + "(1, k = 2)", "k", ..
        c + "(%i, x = 1)", "x", ..
        "[a, b, d] = " + c + "(1, 2, 3, x = 1)", "x", ..
        c + "(1, zeta = 1, alpha = 2)", "alpha, zeta");
    for k = 1:2:size(named)
        message = [c + ": Unrecognized optional arguments " + named(k + 1) + "."; empty_list];
        assert_checkerror(named(k), message, 999);
        check_host_works(c);
    end
end

// In place: the first call on a large input does not raise the process's
// peak memory by anything like the input's 80 MB.
function kb = peak_memory_kb()
    status = mgetl("/proc/self/status");
    kb = strtod(strsubst(strsubst(status(grep(status, "VmHWM:")), "VmHWM:", ""), "kB", ""));
endfunction
if isfile("/proc/self/status") then
    big = rand(1e7, 1);
    for c = commands
        before = peak_memory_kb();
        execstr("[s, e] = " + c + "(big);");
        assert_checktrue(peak_memory_kb() - before < 8192);
    end
end
