Tervalis sample file: a SweetFX shader, from sweetfx.zip
Not the real file: it only shows where the installer puts it.
