# The ESP32's flash block device, as far as formatting the file system needs it.


class FlashBdev:
    SEC_SIZE = 4096
    START_SEC = 0x200000 // SEC_SIZE
    NUM_BLK = 0x200

    def ioctl(self, op, arg):
        if op == 4:  # block count
            return self.NUM_BLK
        if op == 5:  # block size
            return self.SEC_SIZE
        return None


bdev = FlashBdev()
