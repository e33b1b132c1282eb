# The twelve-function mix: n lines of the twelve functions in turn, arguments
# in their domains, drawn from a fixed seed. With seven=1, only the seven
# that mawk computes too: sine, cosine, tangent, arctangent, ln, log10 and
# power, one a line in turn.
#   mawk -v n=LINES [-v seven=1] -f bench/mix_lines.awk
BEGIN {
  srand(20261224)
  split("0 1 2 5 8 7 6", sevens, " ")
  for (i = 0; i < n; i++) {
    u = rand(); v = rand()
    f = seven ? sevens[i % 7 + 1] + 0 : i % 12
    if (f == 0) printf "sine %.6f\n", u * 20 - 10
    else if (f == 1) printf "cosine %.6f\n", u * 20 - 10
    else if (f == 2) printf "tangent %.6f\n", u * 3 - 1.5
    else if (f == 3) printf "arcsine %.6f\n", u * 2 - 1
    else if (f == 4) printf "arccosine %.6f\n", u * 2 - 1
    else if (f == 5) printf "arctangent %.6f\n", u * 200 - 100
    else if (f == 6) printf "power %.4f %.4f\n", u * 10 + 0.01, v * 20 - 10
    else if (f == 7) printf "log10 %.6f\n", u * 1000 + 0.001
    else if (f == 8) printf "ln %.6f\n", u * 1000 + 0.001
    else if (f == 9) printf "log %.3f %.6f\n", u * 9 + 1.5, v * 1000 + 0.001
    else if (f == 10) printf "factorial %d\n", int(u * 171)
    else printf "prime %d\n", 2 + int(u * 100000)
  }
}
