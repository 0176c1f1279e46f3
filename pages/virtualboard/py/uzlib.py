# The ESP32 v1.9.4 firmware's uzlib, for programs written for it, on the VM's deflate module.
import deflate
import io


def decompress(data, wbits=15):
    # wbits below zero: a raw deflate stream; 8..15: zlib; above 15: gzip.
    if wbits < 0:
        form = deflate.RAW
    elif wbits > 15:
        form = deflate.GZIP
    else:
        form = deflate.ZLIB
    with deflate.DeflateIO(io.BytesIO(data), form) as stream:
        return stream.read()
