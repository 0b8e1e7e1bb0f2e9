// Until the engine has its first step.
