#!/usr/bin/env python3
"""Writes the program's translations from its reference file.

TRV_ORIGINAL.SPK is the reference file the program writes when started with "-co" (every
untranslated text of its window, by component). This script reads it record by record and
writes, with the same groups in the same order:
  TRV_0000040C.SPK  French, every text translated from the table FRENCH below;
  TRV_00000409.SPK  English, the reference texts themselves, so that the user can switch back.
Every part is marked as translated (bit 0x20). A text missing from the table stops the script,
so a new text of the program is never left out silently.

After a change of the program's texts: run "orvandel -co" (see the README), copy the new
TRV_ORIGINAL.SPK here, add the new texts to FRENCH and run this script from this folder."""
import struct
import sys

import spk

LANG_FRENCH = 0x040C
LANG_ENGLISH = 0x0409

FRENCH = {
    # The window, its panels and menus.
    "Orvandel": "Orvandel",
    "&File": "&Fichier",
    "&Edit": "&Edition",
    "&Conversion": "&Conversion",
    "&View": "&Affichage",
    "&Help": "&Aide",
    "Priority": "Priorité",
    "Log": "Journal",
    "Information": "Informations",
    "Video Preview": "Aperçu vidéo",
    "Add video files": "Ajouter des fichiers vidéo",
    "Settings": "Paramètres",
    "Convert": "Convertir",
    "Cancel": "Annuler",
    "Pause": "Pause",
    "Shutdown when finished": "Éteindre l'ordinateur à la fin",
    "Close on terminate": "Fermer à la fin",
    "Tray icon": "Icône de notification",
    "Open Log file": "Ouvrir le fichier journal",
    "Exit": "Quitter",
    "Idle": "Inactive",
    "Lowest": "La plus basse",
    "Below normal": "Inférieure à la normale",
    "Normal": "Normale",
    "Higher": "Supérieure",
    "Highest": "La plus haute",
    "Time critical": "Temps réel",
    "New Project": "Nouveau projet",
    "Play Audio": "Écouter l'audio",
    "Stop Audio": "Arrêter l'audio",
    "Change settings for this subtitle": "Modifier les réglages de ce sous-titre",
    "Change renderer settings": "Modifier les réglages du rendu",
    "Audio Options ...": "Options audio ...",
    "Chapter Options...": "Options des chapitres...",
    "Chapters Options...": "Options des chapitres...",
    "Subtitles Options...": "Options des sous-titres...",
    "Check update": "Rechercher une mise à jour",
    "Online Help": "Aide en ligne",
    "Toggle preview": "Afficher ou masquer l'aperçu",
    "Save Project": "Enregistrer le projet",
    "Load Project": "Ouvrir un projet",
    "Project \"%s\" saved.": "Projet \"%s\" enregistré.",
    "File \"%s\" already exists.": "Le fichier \"%s\" existe déjà.",
    "Do you want to replace it?": "Voulez-vous le remplacer ?",
    "\"%s\" could not be opened.": "\"%s\" n'a pas pu être ouvert.",
    "\"%s\" could not be opened: %s": "\"%s\" n'a pas pu être ouvert : %s",
    "The log file \"%s\" could not be written: %s": "Le fichier journal \"%s\" n'a pas pu être écrit : %s",
    "the desktop's opener (xdg-open) could not be started: %s":
        "le lanceur du bureau (xdg-open) n'a pas pu être démarré : %s",
    "the desktop's opener was stopped by signal %d": "le lanceur du bureau a été arrêté par le signal %d",
    "the desktop's opener refused its arguments": "le lanceur du bureau a refusé ses arguments",
    "the file does not exist": "le fichier n'existe pas",
    "a program the desktop's opener needs is missing": "un programme nécessaire au lanceur du bureau est absent",
    "no program could open it": "aucun programme n'a pu l'ouvrir",
    "the desktop's opener ended with code %d": "le lanceur du bureau s'est terminé avec le code %d",
    "Add Subtitle Channel": "Ajouter un canal de sous-titres",
    "&Settings": "&Paramètres",
    "About...": "À propos...",
    "Remove video file": "Retirer le fichier vidéo",
    "Move video up": "Monter la vidéo",
    "Move video down": "Descendre la vidéo",
    "Expand/Collapse tree": "Déplier/replier l'arbre",
    "Add Chapter": "Ajouter un chapitre",
    "Remove Chapter": "Retirer le chapitre",
    "Remove Subtitle channel": "Retirer la piste de sous-titres",
    "Edit subtitles": "Modifier les sous-titres",
    "Set Language": "Choisir la langue",
    "General": "Général",
    "Language": "Langue",
    "Chapters": "Chapitres",
    "Menu": "Menu",
    "TV Format": "Format TV",
    "Burning": "Gravure",
    "Subtitles": "Sous-titres",
    "Audio": "Audio",
    "Encoding": "Encodage",
    "Restore": "Restaurer",
    # Busy state, conversion and job end.
    "Copying original files": "Copie des fichiers d'origine",
    "Converting": "Conversion",
    "Building DVD...": "Création du DVD...",
    "Conversion failed - See log for details": "Échec de la conversion - voir le journal pour les détails",
    "Operation complete.": "Opération terminée.",
    "%s, %s remaining": "%s, %s restant",
    "There is not enough free space left on your drive %s": "Il ne reste pas assez d'espace libre sur le lecteur %s",
    "Make sure this drive has at least %s Free.": "Assurez-vous que ce lecteur dispose d'au moins %s libres.",
    "The folder \"%s\" does already exist.": "Le dossier \"%s\" existe déjà.",
    "All the content will be erased.": "Tout son contenu sera effacé.",
    "Are you sure you want to continue?": "Voulez-vous vraiment continuer ?",
    "Preparing \"%s\" for conversion ... ": "Préparation de \"%s\" pour la conversion ... ",
    "At least one file can't be converted.": "Au moins un fichier ne peut pas être converti.",
    "See the log for more details.": "Voir le journal pour plus de détails.",
    "Conversion completed in %s": "Conversion terminée en %s",
    "The files this job wrote were removed from %s": "Les fichiers écrits par cette tâche ont été supprimés de %s",
    "Folder %s is kept: %s": "Le dossier %s est conservé : %s",
    "it was there before this job": "il existait avant cette tâche",
    "it holds files this job did not write": "il contient des fichiers que cette tâche n'a pas écrits",
    "this job wrote nothing there": "cette tâche n'y a rien écrit",
    "Kept in %s, not written by this job: %s": "Conservé dans %s, non écrit par cette tâche : %s",
    "%s could not be removed: %s": "%s n'a pas pu être supprimé : %s",
    "Conversion failed after %s": "Échec de la conversion après %s",
    "%s - Building DVD, %2.1f%% completed": "%s - Création du DVD, %2.1f%% effectués",
    "Total size in built folder %s, Target size %s, Occupation %.2f%%":
        "Taille totale du dossier créé %s, taille visée %s, occupation %.2f%%",
    "Total size in built folder %s, Target size %s (Overflow %s), Occupation %.2f%%":
        "Taille totale du dossier créé %s, taille visée %s (dépassement %s), occupation %.2f%%",
    "Overwriting folder": "Remplacement du dossier",
    "Conversion in progress, do you want to cancel it?": "Conversion en cours, voulez-vous l'annuler ?",
    "Burning in progress, do you want to cancel it?": "Gravure en cours, voulez-vous l'annuler ?",
    "Copying in progress, do you want to cancel it?": "Copie en cours, voulez-vous l'annuler ?",
    "Aborting burn sequence...": "Arrêt de la gravure...",
    "Encoding frame %d - %.1f fps (%.2fx) - average video bitrate %d kbits/s":
        "Encodage de l'image %d - %.1f i/s (%.2fx) - débit vidéo moyen %d kbits/s",
    "DVD folder: \"%s\"": "Dossier DVD : \"%s\"",
    "Open folder": "Ouvrir le dossier",
    "The operation failed: %s": "L'opération a échoué : %s",
    "The operation failed.": "L'opération a échoué.",
    "The operation was cancelled.": "L'opération a été annulée.",
    "The DVD folder was made but not burned: %s": "Le dossier DVD a été créé mais pas gravé : %s",
    "No DVD writer is available": "Aucun graveur de DVD n'est disponible",
    "Conversion cancelled": "Conversion annulée",
    "Conversion cancelled after %s": "Conversion annulée après %s",
    "Paused": "En pause",
    "The folder %s could not be opened": "Le dossier %s n'a pas pu être ouvert",
    "A chapter must start before the end of its title (%s).":
        "Un chapitre doit commencer avant la fin de son titre (%s).",
    "The settings store is damaged (%s): the unattended job is refused rather than run with default values in its place":
        "Le magasin des paramètres est endommagé (%s) : la tâche sans surveillance est refusée plutôt que "
        "d'être exécutée avec des valeurs par défaut à leur place",
    # Log list.
    "When": "Quand",
    "Time when the log entry has been added - most recent first":
        "Heure à laquelle l'entrée a été ajoutée - la plus récente en premier",
    "Description": "Description",
    "Short description of the logged event": "Brève description de l'événement",
    # Preview.
    "Reactivate preview": "Réactiver l'aperçu",
    "Try this if the preview is black": "Essayez ceci si l'aperçu reste noir",
    "Menu page #%d": "Page de menu n°%d",
    "Preview time: %s": "Temps de l'aperçu : %s",
    # Project file.
    "The project could not be saved.": "Le projet n'a pas pu être enregistré.",
    "This file doesn't seem to be a valid %s project file.":
        "Ce fichier ne semble pas être un fichier de projet %s valide.",
    "This project file is too old to be loaded. A more recent project file is needed.":
        "Ce fichier de projet est trop ancien pour être chargé. Un fichier de projet plus récent est nécessaire.",
    "File not found or changed: \"%s\"": "Fichier introuvable ou modifié : \"%s\"",
    "Subtitle file not found or changed: \"%s\"": "Fichier de sous-titres introuvable ou modifié : \"%s\"",
    "At least one file can't be loaded.": "Au moins un fichier ne peut pas être chargé.",
    # Start-up and dialogs.
    "Log file is located in \"%s\"": "Le fichier journal se trouve dans \"%s\"",
    "Critical: Engine failed to load (%s)- cannot continue":
        "Critique : le moteur n'a pas pu être chargé (%s)- impossible de continuer",
    "Select a multimedia file": "Choisissez un fichier multimédia",
    "Select a subtitle file": "Choisissez un fichier de sous-titres",
    "Select a folder containing a video DVD:": "Choisissez un dossier contenant un DVD vidéo :",
    # Project tree.
    "Edit menu title": "Modifier le titre du menu",
    "Type the text that will appear as menu title": "Tapez le texte qui apparaîtra comme titre du menu",
    "Edit menu entry": "Modifier l'entrée du menu",
    "Type the text that will appear in menu": "Tapez le texte qui apparaîtra dans le menu",
    "DVD Default subtitle": "Sous-titre par défaut du DVD",
    "Subtitle font settings": "Réglages de la police des sous-titres",
    "Languages": "Langues",
    "Language of the subtitle stream": "Langue du flux de sous-titres",
    "Styles": "Styles",
    "Rendering style of the subtitle stream": "Style de rendu du flux de sous-titres",
    "Click here to modify, delete, add rendering style":
        "Cliquez ici pour modifier, supprimer, ajouter un style de rendu",
    "Save changes": "Enregistrer les modifications",
    "Excerpt from the subtitle file with the selected codepage:":
        "Extrait du fichier de sous-titres avec la page de codes choisie :",
    "Chapter duration": "Durée des chapitres",
    "Menu background": "Fond du menu",
    "Pictures": "Images",
    "All files": "Tous les fichiers",
    "<DVD Default>": "<Défaut du DVD>",
    "%s[%s] language": "%s[%s] langue",
    "Auto target: Pal 25 Fps, ": "Cible automatique : Pal 25 i/s, ",
    "Auto target: Ntsc 29.97 Fps, ": "Cible automatique : Ntsc 29,97 i/s, ",
    "Number of video segments: %d": "Nombre de segments vidéo : %d",
    "Duration: %s": "Durée : %s",
    "Drag && drop video files to the list or click the add button":
        "Glissez-déposez des fichiers vidéo dans la liste ou cliquez sur le bouton d'ajout",
    "Drag & drop video files to the list or click the add button":
        "Glissez-déposez des fichiers vidéo dans la liste ou cliquez sur le bouton d'ajout",
    "%d video(s), ~ %s - %s on media": "%d vidéo(s), ~ %s - %s sur le support",
    "Menu - \"%s\"": "Menu - \"%s\"",
    "Title : \"%s\"": "Titre : \"%s\"",
    "Background : \"%s\"": "Fond : \"%s\"",
    "Auto start playback": "Lecture automatique",
    "Loop Playback": "Lecture en boucle",
    "Sequential playback": "Lecture à la suite",
    "Title Font : %s, size %d": "Police du titre : %s, taille %d",
    "Items Font : %s, size %d": "Police des entrées : %s, taille %d",
    "%s - (~ %d min.)": "%s - (~ %d min.)",
    "Audio (%d %s)": "Audio (%d %s)",
    "stream": "piste",
    "streams": "pistes",
    "%d Subtitle %s - %d internal, %d external": "%d Sous-titre %s - %d internes, %d externes",
    "Chapter (%d %s)": "Chapitres (%d %s)",
    "entry": "entrée",
    "entries": "entrées",
    "Menu text: \"%s\"": "Texte du menu : \"%s\"",
    "Source Details": "Détails de la source",
    "No internal subtitle stream": "Aucune piste de sous-titres interne",
    "%s, Internal": "%s, interne",
    "%s %s, External %s": "%s %s, externe %s",
    "\"%s\" rendering style": "style de rendu \"%s\"",
    "%d entries": "%d entrées",
    "Index error...": "Erreur d'index...",
    "Aspect ratio: %1.4f (%d:%d)": "Format d'image : %1.4f (%d:%d)",
    "Automatic size: %s": "Taille automatique : %s",
    "Input file type: %s": "Type du fichier d'entrée : %s",
    "Estimated Frame rate: %.2f": "Fréquence d'images estimée : %.2f",
    "Stream count: %d": "Nombre de pistes : %d",
    "(click once on a selected stream to change its Offset)":
        "(cliquez une fois sur une piste sélectionnée pour changer son décalage)",
    "#%d - %s, Offset %d ms": "n°%d - %s, décalage %d ms",
    "Select a file to obtains details": "Choisissez un fichier pour en voir les détails",
    # Time remaining and the logger.
    "hours": "heures",
    "hour": "heure",
    "minutes": "minutes",
    "minute": "minute",
    "seconds": "secondes",
    "second": "seconde",
    "misc": "divers",
    "info": "info",
    "warning": "avertissement",
    "error": "erreur",
    "critical": "critique",
    "********** Report session started **********": "********** Début de la session **********",
    "********** Report session closed ***********": "********** Fin de la session ***********",
    # Update check.
    "Unable to reach the Internet update site (%s)": "Impossible de joindre le site de mise à jour sur Internet (%s)",
    "Newer version (%s) is available on internet": "Une version plus récente (%s) est disponible sur Internet",
    "Update is available.": "Une mise à jour est disponible.",
    "Do you want to open the update site.": "Voulez-vous ouvrir le site de mise à jour ?",
    "Version is up to date": "La version est à jour",
    "Check for update failed, Internet access might be unavailable.":
        "La recherche de mise à jour a échoué, l'accès à Internet est peut-être indisponible.",
    "Your version is up to date.": "Votre version est à jour.",
    "Project title": "Titre du projet",
    # The update question.
    "Check for update": "Recherche de mise à jour",
    "Yes": "Oui",
    "No": "Non",
    "Do not ask again": "Ne plus demander",
    "Do you allow %s to connect to the internet to search for an update?":
        "Autorisez-vous %s à se connecter à Internet pour rechercher une mise à jour ?",
    "My DVD": "Mon DVD",
    # The language files and the reference file, in the log.
    "Language file \"%s\" skipped: %s": "Fichier de langue \"%s\" ignoré : %s",
    "Language reference file written: \"%s\"": "Fichier de référence des langues écrit : \"%s\"",
    "The language reference file \"%s\" could not be written: %s":
        "Le fichier de référence des langues \"%s\" n'a pas pu être écrit : %s",
    # Words several dialogs share.
    "OK": "OK",
    "&Cancel": "&Annuler",
    "Close": "Fermer",
    "M:S": "M:S",
    "...": "...",
    "Title": "Titre",
    "Background": "Fond",
    "Font": "Police",
    "Bold": "Gras",
    "Italic": "Italique",
    "Underline": "Souligné",
    "Strikeout": "Barré",
    "Automatic": "Automatique",
    "Default language": "Langue par défaut",
    # The about box.
    "About": "À propos",
    "https://orvandel.example.org/": "https://orvandel.example.org/",
    "File": "Fichier",
    "Version": "Version",
    # The chapter time, duration and time dialogs.
    "Chapter edition": "Modification du chapitre",
    "Chapter time": "Temps du chapitre",
    "Determine movie duration": "Déterminer la durée du film",
    "The duration of this movie is required but can't be determined":
        "La durée de ce film est nécessaire mais ne peut pas être déterminée",
    "Enter the correct duration or click the \"Automatic\" button (automatic may requires several minutes)":
        "Saisissez la durée exacte ou cliquez sur le bouton \"Automatique\" (le mode automatique peut demander plusieurs minutes)",
    # The language picker.
    "Language selection": "Choix de la langue",
    "Select a Language": "Choisissez une langue",
    # The media check before burning.
    "Burn DVD": "Graver le DVD",
    "Please insert a writable media in the selected device.":
        "Veuillez insérer un support inscriptible dans le graveur choisi.",
    "The burning process will start automatically.": "La gravure commencera automatiquement.",
    "Min. Media size %s": "Taille min. du support %s",
    "Incorrect media. Use one of these :": "Support incorrect. Utilisez l'un de ceux-ci :",
    "%s media inserted": "Support %s inséré",
    "%s - %s bytes free": "%s - %s octets libres",
    "No media in device": "Aucun support dans le graveur",
    "%s media inserted, burning will start in %d seconds":
        "Support %s inséré, la gravure commencera dans %d secondes",
    "Burning will start in %d seconds": "La gravure commencera dans %d secondes",
    "Media inserted": "Support inséré",
    "Media inserted, burning will start in %d seconds": "Support inséré, la gravure commencera dans %d secondes",
    "%s bytes free": "%s octets libres",
    "Image file": "Fichier image",
    "The image file \"%s\" holds data (%s).\nPress Burn to replace it.":
        "Le fichier image \"%s\" contient des données (%s).\nCliquez sur Graver pour le remplacer.",
    "The medium is too small: the image file needs %s, %s free, %s missing":
        "Le support est trop petit : le fichier image demande %s, %s libres, il manque %s",
    "The image file \"%s\" is one of the files of this job: choose another writer":
        "Le fichier image \"%s\" est l'un des fichiers de ce travail : choisissez un autre graveur",
    "The image file \"%s\" lies inside the DVD folder: choose another writer":
        "Le fichier image \"%s\" se trouve dans le dossier du DVD : choisissez un autre graveur",
    "The medium holds the file system \"%s\" (%s): press Burn to write over it.":
        "Le support contient le système de fichiers \"%s\" (%s) : cliquez sur Graver pour l'écraser.",
    "The medium holds a file system (%s): press Burn to write over it.":
        "Le support contient un système de fichiers (%s) : cliquez sur Graver pour l'écraser.",
    "no burning engine": "aucun moteur de gravure",
    "no DVD writer is available": "aucun graveur de DVD n'est disponible",
    "the medium in the DVD writer holds the file system \"%s\" (%s); an unattended run does not write over it":
        "le support du graveur de DVD contient le système de fichiers \"%s\" (%s) ; "
        "une exécution sans surveillance ne l'écrase pas",
    "the image file \"%s\" holds the file system \"%s\" (%s); an unattended run does not write over it":
        "le fichier image \"%s\" contient le système de fichiers \"%s\" (%s) ; "
        "une exécution sans surveillance ne l'écrase pas",
    "the image file \"%s\" holds data; an unattended run does not replace it":
        "le fichier image \"%s\" contient des données ; une exécution sans surveillance ne le remplace pas",
    "the DVD writer reported no medium": "le graveur de DVD n'a signalé aucun support",
    "the medium in the DVD writer is not ready": "le support du graveur de DVD n'est pas prêt",
    "the image file \"%s\" cannot be used as the medium": "le fichier image \"%s\" ne peut pas servir de support",
    "Burning Speed": "Vitesse de gravure",
    "Delete folder after successful burn": "Supprimer le dossier après une gravure réussie",
    "Don't eject media at completion": "Ne pas éjecter le support à la fin",
    "Volume Name": "Nom du volume",
    "&Burn": "&Graver",
    # The options dialog.
    "Options": "Options",
    "This will reset all settings to their default values. Do you want to continue?":
        "Tous les réglages vont reprendre leurs valeurs par défaut. Voulez-vous continuer ?",
    "Creating folder": "Création du dossier",
    "The folder \"%s\" doesn't exist.": "Le dossier \"%s\" n'existe pas.",
    "If you continue, this folder will be created.": "Si vous continuez, ce dossier sera créé.",
    "Are you sure?": "Êtes-vous sûr ?",
    "Select folder": "Choisir un dossier",
    "Please select the working folder:": "Veuillez choisir le dossier de travail :",
    "The working folder must not be empty.": "Le dossier de travail ne doit pas être vide.",
    "The settings could not be saved: %s": "Les réglages n'ont pas pu être enregistrés : %s",
    "Working folder": "Dossier de travail",
    "Check internet for updates regularly": "Rechercher régulièrement des mises à jour sur Internet",
    "Do not prompt for updates": "Ne pas demander pour les mises à jour",
    "Flip preview": "Retourner l'aperçu",
    "Remember last folder": "Se souvenir du dernier dossier",
    "Theme": "Thème",
    "Insert Chapter every": "Insérer un chapitre toutes les",
    "For videos longer than": "Pour les vidéos de plus de",
    "Include Menu": "Inclure un menu",
    "Auto-start playback": "Lecture automatique",
    "Loop playback": "Lecture en boucle",
    "Sequential Playback": "Lecture à la suite",
    "Entries per page": "Entrées par page",
    "Items": "Entrées",
    "Change font": "Changer la police",
    "Change color": "Changer la couleur",
    "Video standard": "Norme vidéo",
    "TV screen": "Écran TV",
    "PAL (Europe)": "PAL (Europe)",
    "NTSC (US, Asia)": "NTSC (États-Unis, Asie)",
    "4:3 (Fullscreen)": "4:3 (plein écran)",
    "16:9 (Widescreen)": "16:9 (écran large)",
    "Burn result to DVD": "Graver le résultat sur DVD",
    "Writer": "Graveur",
    "Speed": "Vitesse",
    "Max": "Max",
    "16x": "16x",
    "12x": "12x",
    "10x": "10x",
    "8x": "8x",
    "6x": "6x",
    "4x": "4x",
    "2.4x": "2,4x",
    "2x": "2x",
    "1x": "1x",
    "Add original files to DVD (if possible)": "Ajouter les fichiers d'origine au DVD (si possible)",
    "Send burn statistics to KVU online database": "Envoyer les statistiques de gravure à la base en ligne de KVU",
    "Do not eject media when burn is complete": "Ne pas éjecter le support à la fin de la gravure",
    "Prefer SAO burning mode for DVD-R": "Préférer le mode de gravure SAO pour les DVD-R",
    "Auto-select default subtitle ": "Choisir automatiquement le sous-titre par défaut ",
    "Text subtitles rendering settings": "Réglages du rendu des sous-titres texte",
    "Audio format": "Format audio",
    "AC-3 (up to 6 Ch.)": "AC-3 (jusqu'à 6 canaux)",
    "MPEG (up to 2 Ch.)": "MPEG (jusqu'à 2 canaux)",
    "PCM (lossless, up to 6 Ch.)": "PCM (sans perte, jusqu'à 6 canaux)",
    "Auto-select DVD player's default audio": "Choisir automatiquement l'audio par défaut du lecteur DVD",
    "Don't check/fix audio discontinuities": "Ne pas vérifier ni corriger les discontinuités audio",
    "Target size": "Taille visée",
    "DVD-5 (4400 MB)": "DVD-5 (4400 Mo)",
    "DVD-9 (8200 MB)": "DVD-9 (8200 Mo)",
    "Custom (enter value in MB)": "Personnalisée (valeur en Mo)",
    "Conversion priority": "Priorité de la conversion",
    "Above normal": "Supérieure à la normale",
    "TimeCritical": "Temps réel",
    "Quality": "Qualité",
    "High quality / Slow encoding": "Haute qualité / encodage lent",
    "Medium quality / encoding speed (Recommended)": "Qualité et vitesse d'encodage moyennes (recommandé)",
    "Low quality / Fast encoding": "Basse qualité / encodage rapide",
    "Log engine messages": "Journaliser les messages du moteur",
    "Reset to defaults": "Valeurs par défaut",
    # The subtitle style editor and its preview.
    "Subtitle style editor": "Éditeur de styles de sous-titres",
    "Current Style [%s], Resolution %dx%d": "Style actuel [%s], résolution %dx%d",
    "Current Style [-]": "Style actuel [-]",
    "Line length:": "Longueur de ligne :",
    "With the current font settings, we recommend a value of %d":
        "Avec les réglages de police actuels, nous recommandons la valeur %d",
    "Suggestion": "Suggestion",
    "Text written with Code Page #%d: %s": "Texte écrit avec la page de code n°%d : %s",
    "Text written no Code Page": "Texte écrit sans page de code",
    "Wrap style %d": "Style de retour à la ligne %d",
    "Code page %d": "Page de code %d",
    "The name \"%s\" is already taken by another style (names are compared without regard to case).":
        "Le nom \"%s\" est déjà pris par un autre style (les noms sont comparés sans tenir compte des majuscules).",
    "A style needs a name.": "Un style doit avoir un nom.",
    "New": "Nouveau",
    "Delete": "Supprimer",
    "Font ...": "Police ...",
    "Code Page": "Page de code",
    "Code page (SRT file encoding)": "Page de code (encodage du fichier SRT)",
    "Size of the font, 18-24 recommended": "Taille de la police, 18 à 24 recommandé",
    "Text Align": "Alignement du texte",
    "TL": "HG",
    "CL": "MG",
    "BL": "BG",
    "TC": "HC",
    "CC": "MC",
    "BC": "BC",
    "TR": "HD",
    "CR": "MD",
    "BR": "BD",
    "Colors": "Couleurs",
    "Text": "Texte",
    "Outline": "Contour",
    "Shadow": "Ombre",
    "Back": "Fond",
    "Colors - Contrast": "Couleurs - contraste",
    "0 = Transparent, 256=Opaque": "0 = transparent, 256 = opaque",
    "Margin": "Marges",
    "Left": "Gauche",
    "Right": "Droite",
    "Vertical": "Verticale",
    "Full connexity": "Connexité complète",
    "Size": "Taille",
    "Opaque box": "Boîte opaque",
    "Offset": "Décalage",
    "Text rendering": "Rendu du texte",
    "Evenly:\\N and \\n space, Target globally equal line length":
        "Équilibré : \\N et \\n espace, lignes de longueur globalement égale",
    "Top wider :\\N and \\n space, Target decreasing line length":
        "Haut plus large : \\N et \\n espace, lignes de longueur décroissante",
    "EOL word wrap :\\N new line, \\n space, Target larger line length":
        "Retour en fin de ligne : \\N nouvelle ligne, \\n espace, lignes plus longues",
    "NO word wrap :\\N and \\n break, No line length target":
        "Pas de retour : \\N et \\n sautent la ligne, sans longueur visée",
    "Spacing": "Espacement",
    "Line length": "Longueur de ligne",
    "Misc. formatting": "Mise en forme diverse",
    "Scale X": "Échelle X",
    "Scale Y": "Échelle Y",
    "Angle": "Angle",
    "&Preview": "&Aperçu",
    "&Default": "Par &défaut",
    "&Ok": "&OK",
    "Subtitle Preview": "Aperçu des sous-titres",
    "Multiline subtitle test zone. Type here your text":
        "Zone d'essai de sous-titres sur plusieurs lignes. Tapez votre texte ici",
    "16/9": "16/9",
    # The font dialog.
    "Color": "Couleur",
    "HTML Code:": "Code HTML :",
    "Sample": "Exemple",
    # Burning, copying, the open dialogs' filters, adding, the conversion's log and the start-up.
    "Burn existing DVD": "Graver un DVD existant",
    "Burn sequence started...": "Gravure lancée...",
    "Browsing files...": "Examen des fichiers...",
    "Caching files...": "Mise en cache des fichiers...",
    "Erasing...": "Effacement...",
    "Formatting...": "Formatage...",
    "Writing...": "Écriture...",
    "Finalizing...": "Finalisation...",
    "Burn completed...": "Gravure terminée...",
    "Burning, %2.1f%% completed": "Gravure, %2.1f%% effectués",
    "Burned folder: \"%s\"": "Dossier gravé : \"%s\"",
    "Media name: \"%s\"": "Nom du support : \"%s\"",
    "Number of CD/DVD devices changed. Now %d": "Le nombre de lecteurs CD/DVD a changé. Il est maintenant de %d",
    "The folder \"%s\" holds no video DVD (VIDEO_TS.IFO)": "Le dossier \"%s\" ne contient pas de DVD vidéo (VIDEO_TS.IFO)",
    "No DVD writer is available: the DVD folder is not burned": "Aucun graveur de DVD n'est disponible : le dossier DVD n'est pas gravé",
    "the media check did not start the burn": "la vérification du support n'a pas lancé la gravure",
    "The DVD folder is not burned: %s": "Le dossier DVD n'est pas gravé : %s",
    "Folder %s is not removed: it is the root, the home or the working folder": "Le dossier %s n'est pas supprimé : c'est la racine, le dossier personnel ou le dossier de travail",
    "Folder %s could not be removed: %s": "Le dossier %s n'a pas pu être supprimé : %s",
    "Folder %s has been removed": "Le dossier %s a été supprimé",
    "The computer could not be switched off: %s": "L'ordinateur n'a pas pu être éteint : %s",
    "Write init ok - write process has started": "Initialisation de l'écriture réussie - l'écriture a commencé",
    "Write Failed - No files in the folder": "Échec de l'écriture - aucun fichier dans le dossier",
    "Write Failed - IFO / BUP missing": "Échec de l'écriture - IFO / BUP manquant",
    "Write Failed - IFO contains invalid data. Will not work on some dvd players": "Échec de l'écriture - l'IFO contient des données non valides. Ne fonctionnera pas sur certains lecteurs de DVD",
    "Write Failed - Cannot get access to files": "Échec de l'écriture - impossible d'accéder aux fichiers",
    "Write Failed - Files are too big to fit on a DVD+/-R(W)": "Échec de l'écriture - les fichiers sont trop gros pour tenir sur un DVD+/-R(W)",
    "Write Failed - Media is not ready to be written": "Échec de l'écriture - le support n'est pas prêt pour l'écriture",
    "Write Failed - Erasure of RW media failed": "Échec de l'écriture - l'effacement du support RW a échoué",
    "Write Failed - Not enough space in temp folder": "Échec de l'écriture - pas assez d'espace dans le dossier temporaire",
    "Write Failed - Image cannot be built (out of space?)": "Échec de l'écriture - l'image ne peut pas être créée (espace insuffisant ?)",
    "Write Failed - Media formatting failed": "Échec de l'écriture - le formatage du support a échoué",
    "Write Failed - Device is busy": "Échec de l'écriture - le graveur est occupé",
    "Write Failed - initialization of writing device failed": "Échec de l'écriture - l'initialisation du graveur a échoué",
    "Write Failed - Failed to start data buffering (out of memory?)": "Échec de l'écriture - la mise en mémoire tampon n'a pas pu démarrer (mémoire insuffisante ?)",
    "Write Failed - Bad Media": "Échec de l'écriture - support défectueux",
    "Write maybe good but finalization process has failed": "L'écriture est peut-être bonne mais la finalisation a échoué",
    "Write Failed - write error or aborted by user": "Échec de l'écriture - erreur d'écriture ou arrêt par l'utilisateur",
    "Writing sucessfully completed": "Écriture terminée avec succès",
    "Unknown write completion status": "État de fin d'écriture inconnu",
    "The copy of the original files could not start": "La copie des fichiers d'origine n'a pas pu démarrer",
    "Please wait, copying \"%s\"...": "Veuillez patienter, copie de \"%s\"...",
    "Copying original files, %2.1f%% completed": "Copie des fichiers d'origine, %2.1f%% effectués",
    "File copying completed": "Copie des fichiers terminée",
    "All supported files": "Tous les fichiers pris en charge",
    "Any file": "Tout fichier",
    "Audio Video Interleave files": "Fichiers Audio Video Interleave",
    "DVB (Sat) packetized MPEG": "MPEG en paquets DVB (satellite)",
    "DVD Packetized MPEG": "MPEG en paquets de DVD",
    "Matroska": "Matroska",
    "Raw MPEG": "MPEG brut",
    "Quicktime": "Quicktime",
    "Windows Media": "Windows Media",
    "Digital Video Recorder": "Enregistreur vidéo numérique",
    "Xvid": "Xvid",
    "AviSynth script": "Script AviSynth",
    "Ogg vorbis & theora": "Ogg vorbis et theora",
    "Macromedia Flash": "Macromedia Flash",
    "Nullsoft Video": "Vidéo Nullsoft",
    "Real media [with support DLL]": "Real media [avec la bibliothèque de prise en charge]",
    "Text-based subtitles": "Sous-titres texte",
    "Image-based subtitles": "Sous-titres image",
    "Windows AVI": "AVI Windows",
    "DVB MPEG PS": "MPEG PS DVB",
    "DVB MPEG TS": "MPEG TS DVB",
    "DVD titleset (IFO)": "Titre de DVD (IFO)",
    "DVD VOB": "VOB de DVD",
    "MPEG": "MPEG",
    "Windows Media Video": "Vidéo Windows Media",
    "Microsoft Digital Video": "Vidéo numérique Microsoft",
    "TiVo Digital Video": "Vidéo numérique TiVo",
    "avs": "avs",
    "ogg theora": "ogg theora",
    "ogg media": "ogg media",
    "Flash": "Flash",
    "Nullsoft": "Nullsoft",
    "Real Media": "Real Media",
    "Real Media Video": "Vidéo Real Media",
    "SubRip": "SubRip",
    "SubStation Alpha": "SubStation Alpha",
    "SubStation Alpha V4+": "SubStation Alpha V4+",
    "DVD Subtitle": "Sous-titres DVD",
    "There is no available decoder for this audio format.": "Aucun décodeur n'est disponible pour ce format audio.",
    "During conversion, this audio track will be voided.": "Lors de la conversion, cette piste audio sera rendue muette.",
    "Audio preview": "Aperçu audio",
    "The limit in number of segments (%d) has been reached. No other segments can be added.": "La limite du nombre de segments (%d) est atteinte. Aucun autre segment ne peut être ajouté.",
    "File \"%s\" is already inside a file cluster. Skipped": "Le fichier \"%s\" fait déjà partie d'un groupe de fichiers. Ignoré",
    "File \"%s\" is unsupported or not A/V file": "Le fichier \"%s\" n'est pas pris en charge ou n'est pas un fichier audio/vidéo",
    "File \"%s\" not added (doesn't contain a video stream)": "Fichier \"%s\" non ajouté (il ne contient pas de piste vidéo)",
    "File \"%s\" not added (Unknown duration)": "Fichier \"%s\" non ajouté (durée inconnue)",
    "Skipping subtitle file \"%s\". Reason: Empty or unsupported format": "Fichier de sous-titres \"%s\" ignoré. Raison : vide ou format non pris en charge",
    "File \"%s\" not added: the project holds %d titles, its limit": "Fichier \"%s\" non ajouté : le projet contient %d titres, sa limite",
    "File \"%s\" not added: the project file \"%s\" is loaded instead, and a project is loaded alone": "Fichier \"%s\" non ajouté : le fichier de projet \"%s\" est ouvert à sa place, et un projet s'ouvre seul",
    "Subtitle File \"%s\" ignored, it is already included in this video segments.": "Fichier de sous-titres \"%s\" ignoré, il fait déjà partie de ce segment vidéo.",
    "no pulldown required": "pas de pulldown nécessaire",
    "pulldown required": "pulldown nécessaire",
    "by Frame duplication": "par duplication d'images",
    "WideScreen (16:9)": "Écran large (16:9)",
    "FullScreen (4:3)": "Plein écran (4:3)",
    "User cancellation requested": "Annulation demandée par l'utilisateur",
    "--------------Default burn settings begin--------------": "--------------Début des réglages de gravure par défaut--------------",
    "Include originals": "Inclure les fichiers d'origine",
    "Prefer SAO for DVD-R": "Préférer SAO pour les DVD-R",
    "Don't eject after burn complete": "Ne pas éjecter après la gravure",
    "Delete files after burn complete": "Supprimer les fichiers après la gravure",
    "Default speed selected: %s": "Vitesse par défaut choisie : %s",
    "No default writer set": "Aucun graveur par défaut défini",
    "--------------Default burn settings end--------------": "--------------Fin des réglages de gravure par défaut--------------",
    "--------------Menu settings begin--------------": "--------------Début des réglages du menu--------------",
    "--------------Menu settings end--------------": "--------------Fin des réglages du menu--------------",
    "--------------Encoding begin--------------": "--------------Début de l'encodage--------------",
    "Encoder quality: %d%%": "Qualité de l'encodeur : %d%%",
    "Engine Log": "Journal du moteur",
    "Don't fix audio gaps": "Ne pas corriger les trous audio",
    "The folder %s is not erased: it holds the working or the home folder": "Le dossier %s n'est pas effacé : il contient le dossier de travail ou le dossier personnel",
    "The folder %s is not erased: it holds %s, a file of this project": "Le dossier %s n'est pas effacé : il contient %s, un fichier de ce projet",
    "The folder %s is not erased: another conversion writes into it": "Le dossier %s n'est pas effacé : une autre conversion y écrit",
    "The folder %s could not be erased: %s": "Le dossier %s n'a pas pu être effacé : %s",
    "The folder %s could not be created: %s": "Le dossier %s n'a pas pu être créé : %s",
    "File \"%s\" preparation failed. Can't continue": "La préparation du fichier \"%s\" a échoué. Impossible de continuer",
    "Subtitle file \"%s\" can't be used": "Le fichier de sous-titres \"%s\" ne peut pas être utilisé",
    "Original files are too big (%s) to fit on the media.": "Les fichiers d'origine sont trop gros (%s) pour tenir sur le support.",
    "Project size %s (%s audio - %s video - %s originals)": "Taille du projet %s (%s audio - %s vidéo - %s fichiers d'origine)",
    "Project size %s (%s audio - %s video)": "Taille du projet %s (%s audio - %s vidéo)",
    "------------Converting Menu--------------": "------------Conversion du menu--------------",
    "----------------Title #%d----------------": "----------------Titre n°%d----------------",
    "Converting \"%s\"": "Conversion de \"%s\"",
    "Video bitrate %d/%d/%d Kbps (min/avg/max)": "Débit vidéo %d/%d/%d kbit/s (min/moy/max)",
    "--------------Encoding end--------------": "--------------Fin de l'encodage--------------",
    "CD": "CD",
    "DVD5": "DVD5",
    "DVD9": "DVD9",
    "Blu Ray": "Blu-ray",
    "Language file: %s": "Fichier de langue : %s",
    "Qt's own texts stay in English: \"%s\" could not be loaded": "Les textes propres à Qt restent en anglais : \"%s\" n'a pas pu être chargé",
    "The settings store cannot be written: %s": "Les réglages ne peuvent pas être enregistrés : %s",
    "The job status \"%s\" cannot be written to the settings store%s": "L'état du travail \"%s\" ne peut pas être écrit dans les réglages%s",
    "The settings cannot be read (%s): the unattended job is refused rather than run with the default settings": "Les réglages ne peuvent pas être lus (%s) : le travail sans surveillance est refusé plutôt que lancé avec les réglages par défaut",
    "These arguments of the command line are not added:": "Ces arguments de la ligne de commande ne sont pas ajoutés :",
    "Command line: %s": "Ligne de commande : %s",
    "Nothing to convert: no file was given": "Rien à convertir : aucun fichier n'a été donné",
    "Nothing to convert: no title could be added": "Rien à convertir : aucun titre n'a pu être ajouté",
    "Closing requested by remote control: the work under way is cancelled": "Fermeture demandée par le contrôle à distance : le travail en cours est annulé",
    "Termination requested by remote control: the work under way is cancelled": "Arrêt demandé par le contrôle à distance : le travail en cours est annulé",
}


def lines_of(body):
    text = body.decode("utf-8")
    return text.split("\r\n")[:-1] if text else []


def translate(text, table):
    if text not in table:
        sys.exit("no translation for %r" % text)
    return table[text]


def header(recs, lang_id, name1, name2, name3, info):
    def text(s):
        return s.encode("utf-8")

    out = [
        (0, struct.pack("<I", (4 << 16) | lang_id)),
        (1, text(name1)),
        (2, text(name2)),
        (3, text(name3)),
        (4, text("".join(line + "\r\n" for line in info))),
        (5, b""),
    ]
    for rtype, body in recs[6:spk.HEADER_COUNT]:
        if rtype == 0x201:
            body = text("%08X" % lang_id)
        elif rtype == 0x202:
            body = b""  # no font name: the interface keeps its fonts
        out.append((rtype, body))
    return out


def groups_out(recs, table):
    out = []
    for name, flags, parts in spk.groups(recs):
        out += [name, flags]
        for rtype, body in parts:
            if rtype <= 0 or not body:
                out.append((rtype, body))
            elif (rtype & 0xF) == 3:
                items = [translate(t, table) for t in lines_of(body)]
                out.append((rtype | spk.TRANSLATED, "".join(t + "\r\n" for t in items).encode("utf-8")))
            else:
                out.append((rtype | spk.TRANSLATED, translate(body.decode("utf-8"), table).encode("utf-8")))
    return out


def main():
    recs = spk.read_records("TRV_ORIGINAL.SPK")
    french = header(recs, LANG_FRENCH, "Français", "Français", "Français (France)",
                    ["Traduction française de la fenêtre principale et de ses dialogues."])
    spk.write_records("TRV_0000040C.SPK", french + groups_out(recs, FRENCH))
    identity = {}
    for _, _, parts in spk.groups(recs):
        for rtype, body in parts:
            if rtype > 0 and body:
                for t in (lines_of(body) if (rtype & 0xF) == 3 else [body.decode("utf-8")]):
                    identity[t] = t
    english = header(recs, LANG_ENGLISH, "English", "English", "English (United States)",
                     ["The program's own English texts."])
    spk.write_records("TRV_00000409.SPK", english + groups_out(recs, identity))


if __name__ == "__main__":
    main()
