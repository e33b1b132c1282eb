"""numerava's answers from Python: the calculator's twelve functions, each
answer the text that ``numerava FUNCTION ARG...`` writes, bit for bit.

    >>> import numerava
    >>> numerava.answer("sine", "0.5")
    ' 4.79425538604203E-0001'
    >>> numerava.answers("ln", [2, 0])
    [' 6.93147180559945E-0001', 'Runtime error 207 at 0005:0039.']

answer() gives one answer and raises for a fault; answers() answers whole
columns (lists, numpy arrays, pandas Series) in threads of its own; batch()
answers a block of ``numerava --batch`` input at once.
"""

__all__ = ["RunTimeError", "answer", "answers", "batch", "__version__"]


class RunTimeError(ArithmeticError):
    """A run-time error of the calculator, as the program reports it:
    ``number`` (106, 200, 205 or 207), ``place`` (``"0005:0039"``) and the
    message (``"Runtime error 207 at 0005:0039."``), which str() gives.
    (The program's own run-time error, not Python's RuntimeError.)"""

    def __init__(self, message: str, number: int, place: str) -> None:
        super().__init__(message, number, place)
        self.message = message
        self.number = number
        self.place = place

    def __str__(self) -> str:
        return self.message


from numerava._numerava import __version__, answer, answers, batch  # noqa: E402
