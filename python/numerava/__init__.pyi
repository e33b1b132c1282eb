# The module's types, for type checkers (the calls are compiled).
from typing import Iterable, SupportsFloat, SupportsIndex, Union, overload

# A text as typed, an int (written in decimal) or a float (as its repr);
# numpy's scalars are among the last two.
Argument = Union[str, int, float, SupportsIndex, SupportsFloat]

__version__: str

class RunTimeError(ArithmeticError):
    """A run-time error: its number, its place ("0005:0039") and message."""

    message: str
    number: int
    place: str
    def __init__(self, message: str, number: int, place: str) -> None: ...

def answer(function: str, *args: Argument) -> str:
    """The answer `numerava FUNCTION ARG...` writes, without its line end.

    Raises RunTimeError for a run-time error and ValueError for a refusal
    (the command line's reason; a text longer than its prompt keeps, 12
    characters for the trigonometric X and log's BASE, says how to pass a
    shorter one), for inf and nan.
    """

def answers(function: str, *columns: Union[Argument, Iterable[Argument]], jobs: int = 1) -> list[str]:
    """Element by element over columns of equal length (a single value
    stands for every element): each what `numerava --batch` writes for that
    line, a fault's message as its text. `jobs` threads, without the GIL.
    """

@overload
def batch(text: str, *, jobs: int = 1) -> str: ...
@overload
def batch(text: bytes, *, jobs: int = 1) -> bytes:
    """The output of `numerava --batch` for this input, bytes for bytes
    (a UTF-8 byte order mark dropped; UTF-16 input raises ValueError); a str
    in, a str out. `jobs` threads answer runs of lines, without the GIL.
    """
