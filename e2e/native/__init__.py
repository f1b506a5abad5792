"""The end-to-end suite of the native program, in the shared screen and in real desktops."""
