// With `tree` set to the toolbox tree, in a host with a console: loading
// adds the chapter "kovrel" of the tree's help jar, unloading removes it.

global %helps;
function found = kovrel_chapter()
    global %helps;
    found = or(%helps(:, 2) == "kovrel" & %helps(:, 1) == fullfile(tree, "jar"));
endfunction

assert_checkfalse(kovrel_chapter());
exec(tree + "/loader.sce", -1);
assert_checktrue(kovrel_chapter());
exec(tree + "/unloader.sce", -1);
assert_checkfalse(kovrel_chapter());
