// Anchors the test support library while it has no other source.
