// Loading, unloading and loading again, with `tree` set to the toolbox
// tree. The loader may run twice; after the unloader no command is left
// that would call into the unloaded gateway; after the loader they work.

commands = ["kovrel_fdcs", "kovrel_fscs", "kovrel_fcompsum", "kovrel_exactsum"];
cancelling = [1, 2^100, 1, -2^100];

exec(tree + "/loader.sce", -1);
exec(tree + "/loader.sce", -1);
assert_checkequal(kovrel_fdcs(cancelling), 2);

exec(tree + "/unloader.sce", -1);
for c = commands
    assert_checkfalse(isdef(c));
end
assert_checkfalse(c_link("gw_kovrel"));

exec(tree + "/loader.sce", -1);
for c = commands
    assert_checktrue(isdef(c));
end
assert_checkequal(kovrel_fdcs(cancelling), 2);
assert_checkequal(kovrel_fscs(cancelling), 0);
