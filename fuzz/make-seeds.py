#!/usr/bin/env python3
"""Writes the seed inputs of the fuzz targets into fuzz/corpus/<target>/ (run it again after a change of
an input format). The texts are our own; Polish letters are Mazovia bytes."""
import os

HERE = os.path.dirname(os.path.abspath(__file__))
MZ = {"ą": 134, "ć": 141, "ę": 145, "ł": 146, "ń": 164, "ó": 162, "ś": 158, "ź": 166, "ż": 167,
      "Ą": 143, "Ć": 149, "Ę": 144, "Ł": 156, "Ń": 165, "Ó": 163, "Ś": 152, "Ź": 160, "Ż": 161}


def mz(text):
    return bytes(MZ.get(c, ord(c) if ord(c) < 128 else 63) for c in text)


def record(n, text):
    return str(n).encode() + b',"' + mz(text) + b'"\r\n'


def test(n, lines):
    return record(n, "@") + b"".join(record(n, line) for line in lines) + record(n, "*")


COLLECTION = (test(1, ["Ogórek i chrzan leżą na stole.", "Herbata z cukrem."]) +
              test(2, ["Żółw rzucił się do wody, a ptak usiadł na dachu."]) +
              test(3, ["Chleb, masło, ser, rzodkiewka; " + "h" * 20]))


def write(target, name, data):
    folder = os.path.join(HERE, "corpus", target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


# records: the file, k operation bytes, then k.
ops = bytes([3, 3, 0, 1, 2, 4, 3, 0])
write("records", "collection", COLLECTION + ops + bytes([len(ops)]))
write("records", "counter", b"12\r\n" + bytes([1, 1, 4, 1, 4]) + bytes([5]))
write("records", "cut-short", b'1,"@"\r\n1,"tekst bez ko' + bytes([3, 3, 3]) + bytes([3]))
write("records", "loose-items", b'  7 , "a,b" ,x y,\n\n\r\r\n-3.5e2,"' + bytes([26]) + b'9,"z"\r\n' + bytes([2]) + bytes([2, 1]) + bytes([2]))

# test_search: TEST.TXT, RAPORT (r bytes), r, keys (k bytes), k, number byte, kind byte.
def search(collection, counter, keys, number, kind):
    return collection + counter + bytes([len(counter)]) + keys + bytes([len(keys)]) + bytes([number, kind])

answer = b"uoOhcCrzsa" + bytes([128 + 3, 128 + 4, 128 + 1])  # letters, F1, F2, Esc
write("test_search", "first-test-uo", search(COLLECTION, b"3\r\n", bytes([128]) + answer, 1, 0))
write("test_search", "second-test-rz", search(COLLECTION, b"3\r\n", bytes([128]) + answer, 2, 2))
write("test_search", "third-test-ch", search(COLLECTION, b"3\r\n", bytes([128]) + answer, 3, 1))
write("test_search", "counter-too-big", search(COLLECTION, b"99999999999\r\n", bytes([128, 129]), 7, 0))
write("test_search", "space-and-again", search(COLLECTION, b"3\r\n", bytes([128 + 2]) + b"2\r", 1, 1))
write("test_search", "no-end-marker", search(record(1, "@") + record(1, "u" * 70), b"1\r\n", bytes([128]) + b"uu", 1, 0))

# gaps: kind byte, then lines.
write("gaps", "uo", bytes([0]) + mz("Ósemka ułoży\nOgórek i ul\nUUUUóóóó"))
write("gaps", "ch", bytes([1]) + mz("Chleb i herbata\nCHLEB\n" + "h" * 68 + "\nch" * 30))
write("gaps", "rz", bytes([2]) + mz("może trzy\nszkoła Szkoła rż sS\nRzeka żaba Żaba"))

# rules: the file, k key bytes, then k.
rules = mz('Pierwsza strona, "niebieski" i @czerwony@ tekst.\r\n\r\nDruga linia.\r\n*\r\n'
           '*gwiazdka na początku strony\r\nostatnia strona\r\n*\r\n')
write("rules", "two-pages", rules + bytes([128 + 6, 128 + 3]) + bytes([2]))
write("rules", "no-separator", mz("jedna linia\r\ndruga linia\r\n") + bytes([5, 5]) + bytes([2]))
write("rules", "long-page", b"".join(b"linia %d\r\n" % i for i in range(30)) + b"x" * 90 + b"\r\n*\r\n" + bytes([5]) + bytes([1]))
write("rules", "eof-mark", mz('tekst "otwarty\r\n*\r\n') + bytes([26]) + b"niewidoczne\r\n*\r\n" + bytes([5, 5]) + bytes([2]))

# mml: octave, length, tempo, articulation, then the tune.
write("mml", "fanfare", bytes([4, 4, 120, 0]) + b"MB T120 O3 L8 CDEF G4 G4 >C4. <A8 MS G2 ML P4 N37 N0")
write("mml", "dots-and-sharps", bytes([2, 16, 200, 1]) + b"MN O5 C#16 D-8. E2.. F+ B-32 < > L64 A T255 P1.")
write("mml", "bad", bytes([0, 1, 32, 2]) + b"MX O9 C#")

# deletion: TEST.TXT, RAPORT (r bytes), r, then the number typed.
def deletion(collection, counter, number):
    return collection + counter + bytes([len(counter), number])

write("deletion", "second-of-three", deletion(COLLECTION, b"3\r\n", 2))
write("deletion", "counter-too-small", deletion(COLLECTION, b"2\r\n", 2))
write("deletion", "numbers-out-of-order", deletion(test(3, ["trzy"]) + test(1, ["jeden"]) + test(3, ["znowu trzy"]), b"3\r\n", 3))
write("deletion", "star-line", deletion(test(1, ["*", "po gwiazdce"]) + test(2, ["dwa"]), b"2\r\n", 2))
write("deletion", "cut-short", deletion(record(1, "@") + b'1,"bez ko', b"1\r\n", 1))

# report: a results journal (UTF-8, CR LF), then the size of the pieces it is also fed in, less one.
HEADER = "czas,użytkownik,rodzaj,test,luki,uzupełnione,błędne litery,podpowiedzi,wynik,sekundy,wyrazy z błędami\r\n"
ROWS = ("2024-05-06T14:03:09+02:00,ala,u/ó,3,12,12,2,1,ukończony,95,góra Ósemka\r\n"
        "2024-05-06T14:05:00+02:00,Łukasz,rz/ż,4,10,6,1,0,przerwany,40,'-owski\r\n"
        "2024-05-06T14:07:30Z,\"Nowak, Ola\",ch/h,5,8,8,0,2,rozwiązanie,12,\"herbata, chmura\"\r\n")
write("report", "class", (HEADER + ROWS * 3).encode() + bytes([6]))
write("report", "damaged", b"\xef\xbb\xbf" + (HEADER + ROWS + "2024-05-06;ala;u/ó\r\n" + HEADER
      + "2024-05-06T14:03:09+02:00,ala,u/ó,3,12,12,2,1,ukończony,95,góra,\"x\"\r\n").encode()
      + b"2024-05-06T14:03:09+02:00,\x1b]0;x\x07,u/\xc3\xb3,1,1,1,0,0,uko\xc5\x84czony,1,\xc5 \xe2\x80\xae\x00\r\n"
      + bytes([0]))
write("report", "words", (HEADER + "".join(
    "2024-05-06T14:%02d:00+02:00,u%d,u/ó,%d,50,50,50,0,ukończony,60,%s\r\n"
    % (i % 60, i % 3, 1 + i, " ".join("W%dż%d" % (i, k) for k in range(12))) for i in range(20))).encode() + bytes([200]))
