// Demos of the kovrel toolbox, as listed in the host's demo browser.

function subdemolist = kovrel_demo_gateway()
    demopath = get_absolute_file_path("kovrel.dem.gateway.sce");
    subdemolist = ["Compensated sums on cancellation cases", "kovrel_cancellation.dem.sce"];
    subdemolist(:, 2) = demopath + subdemolist(:, 2);
endfunction

subdemolist = kovrel_demo_gateway();
clear kovrel_demo_gateway;
