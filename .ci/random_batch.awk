# A random batch: n lines of --batch input for comparing two builds byte for
# byte. The twelve functions by both their names, a name that is none, too
# few and too many arguments, and arguments of every shape the scanners meet:
# decimals of up to 25 digits (most of a dozen or fewer) with and without a point, exponents near and
# past every limit, hexadecimal whole numbers, signs, blanks, words, the
# edges of each function's domain; so answers, refusals and each run-time
# error all come up.
#   mawk -v n=LINES -v seed=SEED -f .ci/random_batch.awk
function pick(list, count) { return list[1 + int(rand() * count)] }
function digits(count,   s, i) {
  s = ""
  for (i = 0; i < count; i++) s = s int(rand() * 10)
  return s
}
function decimal(   s, r) {
  r = rand()
  if (r < 0.4) s = digits(1 + int(rand() * 3)) "." digits(1 + int(rand() * 7))
  else if (r < 0.45) s = digits(1 + int(rand() * 3)) "." digits(8 + int(rand() * 15))
  else if (r < 0.55) s = digits(1 + int(rand() * (rand() < 0.8 ? 6 : 25)))
  else if (r < 0.6) s = "." digits(1 + int(rand() * 20))
  else if (r < 0.7) s = digits(1 + int(rand() * 2)) "."
  else s = "0." digits(int(rand() * 4)) digits(1 + int(rand() * 6))
  if (rand() < 0.3) s = s pick(e, 2) (rand() < 0.5 ? "-" : (rand() < 0.5 ? "+" : "")) exponent()
  return s
}
function exponent(   r) {
  r = rand()
  if (r < 0.6) return int(rand() * 40)
  if (r < 0.8) return int(rand() * 5000)
  if (r < 0.95) return 4900 + int(rand() * 200)
  return digits(1 + int(rand() * 12))
}
function hex(   s, i, count) {
  count = 1 + int(rand() * 9)
  s = "$"
  for (i = 0; i < count; i++) s = s substr("0123456789ABCDEFabcdef", 1 + int(rand() * 22), 1)
  return s
}
function argument(whole,   r, s) {
  r = rand()
  if (r < 0.05) s = pick(junk, junks)
  else if (r < 0.2) s = pick(edge, edges)
  else if (whole && r < 0.45) s = hex()
  else if (whole && r < 0.9) s = int(rand() * (rand() < 0.5 ? 200 : 2147483648))
  else if (r < 0.3) s = int(rand() * 200)
  else s = decimal()
  if (rand() < 0.2 && s !~ /^[-+]/) s = "-" s
  else if (rand() < 0.05 && s !~ /^[-+]/) s = "+" s
  return s
}
BEGIN {
  srand(seed)
  split("sine sin cosine cos tangent tan arcsine asin arccosine acos arctangent atan power pow log10 ln log " \
        "factorial fact prime", names, " ")
  split("1 1 1 1 1 1 1 1 1 1 1 1 2 2 1 1 2 1 1 1", takes, " ")
  split("e E", e, " ")
  edges = split("0 1 -1 0.5 1.0000000001 0.9999999999 1.5707963267949 3.14159265358979 1e38 1.7e38 " \
                "1.70141183460e38 2.9e-39 1e-40 1754 1755 1756 170 171 2147483647 2147483648 4294967295 " \
                "$7FFFFFFF $80000000 $FFFFFFFF 1e4932 1.18973149535723176e4932 1e-4951 3.6e-4951 11356 " \
                "-11355 0.0 .0 0.", edge, " ")
  junks = split("abc 1.2.3 1e 1e+ -- + - . $ $G 1,5 0x10 inf nan 12345678901234 1e5000 ++1 1-", junk, " ")
  for (i = 0; i < n; i++) {
    f = 1 + int(rand() * 21)
    if (f == 21) { line = pick(junk, junks); count = 1 }
    else { line = names[f]; count = takes[f] }
    r = rand()
    if (r < 0.03) count = count - 1
    else if (r < 0.06) count = count + 1
    for (a = 0; a < count; a++) line = line (rand() < 0.1 ? "  " : " ") argument(f >= 18 && f <= 20)
    if (rand() < 0.02) line = line " "
    if (rand() < 0.01) line = toupper(line)
    print line
  }
}
