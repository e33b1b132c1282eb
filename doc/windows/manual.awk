# The manual for Windows, from the roff source of the Unix one: without
# the parts for Unix alone (between '.\" unix {' and '.\" unix }', and the
# sections of the terminal, the environment, the Python module and the
# Unix tools), with the Windows lines ('.\"W ...') as text.
$0 == ".\\\" unix {" { unix = 1; next }
$0 == ".\\\" unix }" { unix = 0; next }
/^\.SH / { dropped = $0 ~ /^\.SH (TERMINAL|ENVIRONMENT|PYTHON|SEE ALSO)$/ }
unix || dropped { next }
substr($0, 1, 4) == ".\\\"W" { print substr($0, 6); next }
{ print }
