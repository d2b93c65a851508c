// Loads the kovrel toolbox: exec this file once and kovrel_fdcs,
// kovrel_fscs and kovrel_fcompsum are commands of the host.

try
    exec(get_absolute_file_path("loader.sce") + "etc" + filesep() + "kovrel.start", -1);
catch
    [msg, num] = lasterror();
    error(msprintf("kovrel loader: %s", msg));
end
