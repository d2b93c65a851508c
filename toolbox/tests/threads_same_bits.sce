// kovrel_exactsum on arrays long enough for several threads (from 2^21
// elements): one line of bits per array (%.17g gives every double back
// exactly; 1/x tells the zeros apart), for threads_same_bits.sh to compare
// between two host runs.
ieee(2);
rand("seed", 11);
n = 3e6 + 7;
x = (rand(n, 1) - 0.5) .* 10 .^ round(600 * rand(n, 1) - 300);
u = rand(n, 1) - 0.5;
for k = 1:8
    select k
    case 1 then a = x;                              // spread over 600 decades
    case 2 then a = u;                              // uniform
    case 3 then a = [x; -x];                        // an exact zero
    case 4 then a = -zeros(n, 1);                   // negative zeros: +0
    case 5 then a = [x(1:2e6); %inf; x(2e6+1:$)];   // an infinity in one block
    case 6 then a = [%inf; x; -%inf];               // both, in the first and last blocks
    case 7 then a = [x; %nan; u];                   // a NaN in a middle block
    case 8 then a = [u; 1e300 * ones(1e6, 1); -1e300 * ones(1e6, 1)];  // blocks far beyond the sum
    end
    [s, e] = kovrel_exactsum(a);
    mprintf("bits %d: %.17g %.17g %g %g\n", k, s, e, 1 / s, 1 / e);
end
