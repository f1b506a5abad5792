"""The native program's benchmark."""
