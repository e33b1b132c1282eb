#!/bin/sh
# In the software configuration no Ext80 arithmetic may use the floating-point
# unit: no x87 and no SSE floating-point instruction in the objects of the
# arithmetic and of what computes with it. The x87 implementation's own
# object, built on x86-64 beside the software one, is left out.
#   no_float_instructions.sh OBJDUMP LIBRARY...
objdump=$1
shift
"$objdump" -d --no-show-raw-insn "$@" | awk '
  /file format/ { skip = ($1 ~ /x87_ext80/) ; object = $1; next }
  skip { next }
  /^[ \t]*[0-9a-f]+:/ {
    op = $2
    if (op ~ /^f[a-z0-9]*$/ || op ~ /^v?(add|sub|mul|div|sqrt|min|max|ucomi|comi|round|cmp)s[sd]$/ ||
        op ~ /^v?cvt/ || op ~ /^v?(add|sub|mul|div|sqrt)p[sd]$/) {
      print object " " $0; bad = 1
    }
  }
  END { exit bad }'
status=$?
[ $status -eq 0 ] && echo "no floating-point instruction in $*"
exit $status
