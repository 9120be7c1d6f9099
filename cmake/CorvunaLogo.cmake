# The sizes in pixels of the Windows window's logo renderings: 48 pixels at
# every scale Windows offers, 100 % to 300 % in steps of 25 %, so that each
# is drawn as rendered, never shrunk from a larger one.
set(CORVUNA_LOGO_SIZES 48 60 72 84 96 108 120 132 144)
