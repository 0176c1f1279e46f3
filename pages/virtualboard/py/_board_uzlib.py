# The uzlib module of firmware before 1.21, on the VM's deflate: decompress() reads a zlib
# stream, or a raw DEFLATE stream when wbits is negative, as the firmware's does.
import deflate as _deflate
import io as _io


def decompress(data, wbits=0, bufsize=0):
    form = _deflate.RAW if wbits < 0 else _deflate.ZLIB
    return _deflate.DeflateIO(_io.BytesIO(data), form).read()
