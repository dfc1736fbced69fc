// The terminal link library. Its exports come with the link server itself.
