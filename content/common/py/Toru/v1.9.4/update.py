# Version: 1.0
# Board side of the library update. The desktop program sends this file to the prompt and
# then talks to it line by line through input(): each host line is a two-letter command,
# each answer line starting with "### " tells the host what to send next.
#   e:text  print text back (the host starts with "e:### NextFile")
#   v:name  report the installed version of a file
#   o:name  open a file for writing, w:line write one line, c:name close it
#   r:      no more files
# The host passes this text on without escaping backslashes and types it into the prompt,
# so it holds no backslash and no tab.
import gc

NEWLINE = chr(10)


def installed_version(name):
    # Library files carry their version on the first line; a missing file or one without
    # that line counts as version 0, so the host rewrites it.
    try:
        with open(name) as f:
            first = f.readline().strip()
    except OSError:
        return "0"
    if first.startswith("# Version:"):
        return first[len("# Version:"):].strip()
    return "0"


def update():
    target = None
    while True:
        line = input()
        command = line[:2]
        text = line[2:]
        if command == "e:":
            print(text)
        elif command == "v:":
            print("### VemtoCODE.Version: " + text + "=" + installed_version(text))
        elif command == "o:":
            try:
                target = open(text, "w")
            except OSError as error:
                # Nothing to write into: report it and go on with the next file.
                print("Update: cannot write " + text + ": " + str(error))
                print("### NextFile")
                continue
            print("### NextLine")
        elif command == "w:":
            if target is not None:
                target.write(text + NEWLINE)
            print("### NextLine")
        elif command == "c:":
            if target is not None:
                target.close()
                target = None
            print("### NextFile")
        elif command == "r:":
            break
    gc.collect()


update()
