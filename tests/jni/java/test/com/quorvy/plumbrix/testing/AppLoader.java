package com.quorvy.plumbrix.testing;

import java.io.File;
import java.net.URL;
import java.net.URLClassLoader;

// Loads the app classes with a loader of their own, out of reach of FindClass on a thread
// without Java frames (as on the phone), and runs Bootstrap.prepare() inside it.
public class AppLoader {
    static native void registerBootstrap(Class<?> bootstrap);

    public static void prepareFrom(String folder) throws Exception {
        URL[] urls = {new File(folder).toURI().toURL()};
        ClassLoader loader = new URLClassLoader(urls, AppLoader.class.getClassLoader());
        Class<?> bootstrap = loader.loadClass("com.quorvy.plumbrix.Bootstrap");
        registerBootstrap(bootstrap);
        bootstrap.getMethod("prepare").invoke(null);
    }
}
