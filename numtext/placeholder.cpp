// Number text lives in the files beside this one.
