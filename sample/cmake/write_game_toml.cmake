# Writes the game.toml of the laid-out package: the source file with dol_sha1 set to
# the digest of the executable just built.  -DDOL=... -DIN=... -DOUT=...
file(SHA1 ${DOL} digest)
file(READ ${IN} text)
string(REGEX REPLACE "dol_sha1 = \"[^\"]*\"" "dol_sha1 = \"${digest}\"" text "${text}")
file(WRITE ${OUT} "${text}")
