// kovrel_exactsum on arrays long enough for several threads: one line of
// bits per array (%.17g gives every double back exactly; 1/x tells the
// zeros apart), for threads_same_bits.sh to compare between two host runs.
ieee(2);
rand("seed", 11);
n = 1e6;
x = (rand(n, 1) - 0.5) .* 10 .^ round(600 * rand(n, 1) - 300);
u = rand(n, 1) - 0.5;
arrays = list(x, u, [x; -x], -zeros(n, 1), [x(1:n/2); %inf; x(n/2+1:$)], ..
              [%inf; x; -%inf], [x; %nan; u], [u; 1e300 * ones(1000, 1); -1e300 * ones(1000, 1)]);
for k = 1:size(arrays)
    [s, e] = kovrel_exactsum(arrays(k));
    mprintf("bits %d: %.17g %.17g %g %g\n", k, s, e, 1 / s, 1 / e);
end
