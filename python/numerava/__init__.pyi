# The module's types, for type checkers.
#
# A number is written as the decimal text with the most significant digits
# its prompt keeps (12 characters for the trigonometric X and log's BASE, 64
# for another number, 32 for the factorial, 126 for the prime test): its
# shortest text when that fits, else the correctly
# rounded one that fits. The trigonometric argument passes through a
# six-byte real of about 12 digits anyway. Since 1.1.0 a float too long for
# its prompt is fitted, not refused (strict=True refuses it as before);
# answers() gives back a numpy array for arrays and a Series for a Series;
# None and NaN in a column give None.
from decimal import Decimal
from fractions import Fraction
from typing import Any, Iterable, SupportsFloat, SupportsIndex, Union, overload

# A text as typed, an int (written in decimal) or a number of any precision
# (fitted to its prompt); numpy's scalars are among them.
Argument = Union[str, int, float, Decimal, Fraction, SupportsIndex, SupportsFloat]

__version__: str

class RunTimeError(ArithmeticError, RuntimeError):
    """A run-time error: its number, its place ("0005:0039"), message and reason."""

    message: str
    number: int
    place: str
    reason: str
    def __init__(self, message: str, number: int, place: str, reason: str = "") -> None: ...

def answer(function: str, *args: Argument, strict: bool = False) -> str:
    """The answer `numerava FUNCTION ARG...` writes, without its line end.

    Raises RunTimeError for a run-time error and ValueError for a refusal
    (the command line's reason), for inf and nan, and with strict for a
    number that needs rounding; TypeError for None or a complex number.
    """

def fitted(function: str, value: Argument, *, argument: int = 0, strict: bool = False) -> str:
    """The text `value` becomes at the prompt of the function's argument
    number `argument`: its shortest text if it fits, else the correctly
    rounded one with the most digits that fits."""

def answers(function: str, *columns: Union[Argument, Iterable[Argument], Any], jobs: int = 1,
            strict: bool = False) -> Any:
    """Element by element over columns (a single value stands for every
    element): each what `numerava --batch` writes for that line, None for a
    missing element. A list for lists, a numpy array of the broadcast shape
    for arrays, a Series with its index for a Series. `jobs` threads (0: one
    a core), without the GIL.
    """

@overload
def batch(text: str, *, jobs: int = 1) -> str: ...
@overload
def batch(text: bytes, *, jobs: int = 1) -> bytes:
    """The output of `numerava --batch` for this input, bytes for bytes
    (a UTF-8 byte order mark dropped; UTF-16 input raises ValueError); a str
    in, a str out. `jobs` threads answer runs of lines, without the GIL.
    """
