# Copies IN to OUT with the sample data's folder of a /usr install replaced by SAMPLE_DATA, where this
# build installs them.
file(READ ${IN} text)
string(REPLACE "/usr/share/leksotron" "${SAMPLE_DATA}" text "${text}")
file(WRITE ${OUT} "${text}")
