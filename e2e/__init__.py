"""The end-to-end suite of the Windows program under Wine; native/ is the native program's."""
