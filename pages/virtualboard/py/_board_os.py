# The board's os module: the VM's own, plus the ESP32's FAT file system class.
import _board
from os import *
import os as _vm_os


def listdir(folder=""):
    return _vm_os.listdir(folder or ".")


class VfsFat:
    # Only formatting is needed on the simulated board: it empties the flash.
    def __init__(self, bdev):
        self.bdev = bdev

    @staticmethod
    def mkfs(bdev):
        _board.erase_flash()
