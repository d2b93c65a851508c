// Unloads the kovrel toolbox: its commands are removed from the host.

try
    exec(get_absolute_file_path("unloader.sce") + "etc" + filesep() + "kovrel.quit", -1);
catch
    [msg, num] = lasterror();
    error(msprintf("kovrel unloader: %s", msg));
end
