# fish completion for numerava: the options, the functions' names, and after
# --batch the files to read; the functions' arguments are numbers, which are
# not completed. Each name is described as --help lists it; a short name that
# begins its long one (sin, pow, fact) is left to the long one, so that "si"
# completes to "sine", and the others (asin, acos, atan) are offered too.

# Where the function's name goes: right after "numerava", or after "--".
function __numerava_function_name
    set -l words (commandline -opc)
    test (count $words) -eq 1
    or test (count $words) -eq 2 -a "$words[2]" = --
end

function __numerava_first_word
    test (count (commandline -opc)) -eq 1
end

# A word after --batch: a file, or --jobs N.
function __numerava_batch_word
    set -l words (commandline -opc)
    test (count $words) -ge 2; and string match -q -- '-*' $words[2]; and test "$words[2]" != --
    and contains -- --batch $words[2..-1]
end

complete -c numerava -f
complete -c numerava -n __numerava_function_name -a sine -d 'sine X (sin)'
complete -c numerava -n __numerava_function_name -a cosine -d 'cosine X (cos)'
complete -c numerava -n __numerava_function_name -a tangent -d 'tangent X (tan)'
complete -c numerava -n __numerava_function_name -a arcsine -d 'arcsine X (asin)'
complete -c numerava -n __numerava_function_name -a arccosine -d 'arccosine X (acos)'
complete -c numerava -n __numerava_function_name -a arctangent -d 'arctangent X (atan)'
complete -c numerava -n __numerava_function_name -a power -d 'power BASE EXPONENT (pow)'
complete -c numerava -n __numerava_function_name -a log10 -d 'log10 X'
complete -c numerava -n __numerava_function_name -a ln -d 'ln X'
complete -c numerava -n __numerava_function_name -a log -d 'log BASE X'
complete -c numerava -n __numerava_function_name -a factorial -d 'factorial N (fact)'
complete -c numerava -n __numerava_function_name -a prime -d 'prime N'
complete -c numerava -n __numerava_function_name -a asin -d 'arcsine X (asin)'
complete -c numerava -n __numerava_function_name -a acos -d 'arccosine X (acos)'
complete -c numerava -n __numerava_function_name -a atan -d 'arctangent X (atan)'

complete -c numerava -n __numerava_first_word -l batch -d 'answer the lines of files, or of standard input'
complete -c numerava -n __numerava_first_word -l help -s h -d 'print the usage and exit'
complete -c numerava -n __numerava_first_word -l version -s V -d 'print the version and exit'
complete -c numerava -n '__numerava_first_word; or __numerava_batch_word' -l jobs -s j -x -d 'with --batch, the number of threads'
complete -c numerava -n __numerava_batch_word -F
