// Loads the kovrel toolbox: exec this file once and its commands
// (kovrel_fdcs, kovrel_fscs, kovrel_fcompsum, kovrel_exactsum) are commands
// of the host. The host's package manager runs it at each start once the
// package is installed.

try
    exec(get_absolute_file_path("loader.sce") + "etc" + filesep() + "kovrel.start", -1);
catch
    [msg, num] = lasterror();
    error(msprintf("kovrel loader: %s", msg));
end
