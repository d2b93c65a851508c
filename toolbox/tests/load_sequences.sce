// Sequences of the loader, the unloader and calls of held commands, with
// `tree` set to the toolbox tree and `sequence` to the name of one of them.
// Each runs in a host of its own, as a crash (exit 139) ends it: a command
// either works or, once removed, is undefined; none calls unloaded code.

commands = ["kovrel_fdcs", "kovrel_fscs", "kovrel_fcompsum", "kovrel_exactsum", "kovrel_exactdot"];
cancelling = [1, 2^100, 1, -2^100];

// A copy of the tree whose gateway cannot load: libkovrel is missing, as
// after a failed rebuild or a copy made without it.
function broken = broken_copy(tree)
    broken = fullfile(TMPDIR, "kovrel-broken");
    copyfile(tree, broken);
    libraries = findfiles(fullfile(broken, "sci_gateway", "cpp"), "libkovrel*");
    assert_checktrue(libraries <> []);
    for f = libraries'
        assert_checktrue(deletefile(fullfile(broken, "sci_gateway", "cpp", f)));
    end
endfunction

function check_all_work(commands, cancelling)
    expected = [2, 0, 0, 2, 2];   // fdcs, fscs, fcompsum, exactsum, exactdot
    for k = 1:size(commands, "*")
        assert_checktrue(isdef(commands(k)));
        args = "(cancelling)";
        if commands(k) == "kovrel_exactdot" then
            args = "(cancelling, ones(cancelling))";
        end
        assert_checkequal(evstr(commands(k) + args), expected(k));
    end
endfunction

function check_none_defined(commands)
    for c = commands
        assert_checkfalse(isdef(c));
        assert_checktrue(execstr(c + "(1)", "errcatch") <> 0);
    end
endfunction

select sequence
case "loader_twice_unloader_loader" then
    exec(tree + "/loader.sce", -1);
    exec(tree + "/loader.sce", -1);
    check_all_work(commands, cancelling);
    exec(tree + "/unloader.sce", -1);
    check_none_defined(commands);
    exec(tree + "/loader.sce", -1);
    check_all_work(commands, cancelling);

case "loader_of_broken_tree_after_good_one" then
    // The commands keep the gateway loaded first.
    broken = broken_copy(tree);
    exec(tree + "/loader.sce", -1);
    try
        exec(broken + "/loader.sce", -1);
    catch
    end
    assert_checkequal(kovrel_fdcs(1), 1);
    check_all_work(commands, cancelling);

case "loader_of_broken_tree_first" then
    // The loader fails saying why, defines nothing, and a good tree loads after.
    broken = broken_copy(tree);
    assert_checktrue(execstr("exec(broken + ""/loader.sce"", -1)", "errcatch") <> 0);
    assert_checktrue(strindex(lasterror(), ["kovrel loader:", "libkovrel"]) <> []);
    check_none_defined(commands);
    exec(tree + "/loader.sce", -1);
    check_all_work(commands, cancelling);

case "held_commands_after_unloader" then
    exec(tree + "/loader.sce", -1);
    f = kovrel_fdcs;
    held = list(kovrel_exactsum, kovrel_fscs);
    exec(tree + "/unloader.sce", -1);
    check_none_defined(commands);
    assert_checkequal(f(1), 1);
    g = held(1);
    assert_checkequal(g(cancelling), 2);
    g = held(2);
    assert_checkequal(g(3), 3);
    exec(tree + "/loader.sce", -1);
    assert_checkequal(f(cancelling), 2);
    check_all_work(commands, cancelling);

case "held_command_across_loaders_of_two_trees" then
    // A second tree's loader registers the running gateway's commands again.
    other = fullfile(TMPDIR, "kovrel-other");
    copyfile(tree, other);
    exec(tree + "/loader.sce", -1);
    f = kovrel_fdcs;
    exec(tree + "/loader.sce", -1);
    exec(other + "/loader.sce", -1);
    assert_checkequal(f(cancelling), 2);
    check_all_work(commands, cancelling);
    exec(other + "/unloader.sce", -1);
    check_none_defined(commands);
    assert_checkequal(f(4), 4);

else
    error("load_sequences.sce: no sequence " + sequence);
end
