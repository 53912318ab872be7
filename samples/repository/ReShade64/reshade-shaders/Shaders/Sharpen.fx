Tervalis sample file: a ReShade shader, from ReShade64.zip
Not the real file: it only shows where the installer puts it.
